// `mervex --remover` on a made scene: a red box over a textured, slowly
// panning background is removed from every frame, and the result is held
// against the same scene without the box.
#include "app/media/mervex_run.h"
#include "platform/media/video_reader.h"

#include <cmath>

namespace tovik::testing {
namespace {

// The box on the texture, and the pan of the 640 × 360 window over it.
constexpr int kBoxX = 314, kBoxY = 195, kBoxW = 112, kBoxH = 60;
// Left edge of the window at time t, cut to a whole pixel. It repeats the crop expression in
// scenes(), so the two must change together: at 2.6 s the window starts at (66, 53).
int panX(double t) { return int(40 + 10 * t); }
int panY(double t) { return int(40 + 5 * t); }

struct Region {
    int x, y, w, h;
};

// Rec. 709 weights over four bytes per pixel, read as blue, green, red. The position is not
// checked, so callers must stay inside the image.
double luma(const Image& p, int x, int y) {
    const std::uint8_t* q = p.row(y) + 4 * x;
    return 0.2126 * q[2] + 0.7152 * q[1] + 0.0722 * q[0];
}

// Compares luma over the whole of a, so b must be at least as large. The 1e-9 floor on the mean
// squared error avoids a division by zero: identical pictures give about 138 dB.
double psnr(const Image& a, const Image& b) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const double d = luma(a, x, y) - luma(b, x, y);
            sum += d * d, ++n;
        }
    return 10 * std::log10(255.0 * 255.0 / std::max(sum / double(n), 1e-9));
}

// Mean of each colour channel over a region.
std::array<double, 3> meanColour(const Image& p, Region r) {
    // The sums keep the stored channel order. The region is not clipped, so it must lie inside the
    // picture and must not be empty, or the division below has no meaning.
    std::array<double, 3> sum{0, 0, 0};
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += p.row(y)[4 * x + k];
    for (double& v : sum) v /= double(r.w * r.h);
    return sum;
}

// Variance of the Laplacian of the luma over the pixels of `inside` that
// `outside` does not cover (an empty `outside` keeps them all).
double sharpness(const Image& p, Region inside, Region outside) {
    double sum = 0, sum2 = 0;
    long n = 0;
    // The loops stay one pixel away from the picture's border because the Laplacian reads the four
    // neighbours.
    for (int y = std::max(inside.y, 1); y < std::min(inside.y + inside.h, p.height() - 1); ++y)
        for (int x = std::max(inside.x, 1); x < std::min(inside.x + inside.w, p.width() - 1); ++x) {
            if (x >= outside.x && x < outside.x + outside.w && y >= outside.y && y < outside.y + outside.h) continue;
            // Zero on a flat area and on an even ramp, large on grain and edges, so a smeared fill
            // gives a low variance.
            const double l = 4 * luma(p, x, y) - luma(p, x - 1, y) - luma(p, x + 1, y) - luma(p, x, y - 1) -
                             luma(p, x, y + 1);
            sum += l, sum2 += l * l, ++n;
        }
    const double mean = sum / double(n);
    // Mean of the squares less the square of the mean. At least one pixel must have been counted.
    return sum2 / double(n) - mean * mean;
}

class RemoverMode : public MervexRun {
protected:
    // The scene with and without the box, 3 s at 25 frames per second.
    std::pair<fs::path, fs::path> scenes() {
        // One still feeds both scenes, so their noise is the same and only the box differs. It is
        // larger than the window needs: at 3 s the pan reaches (70, 55), and the window ends at
        // (710, 415).
        const fs::path texture = make("textura.png",
                                      {"nullsrc=s=960x540,geq=lum='128+45*sin(X/23)*cos(Y/31)':cb=120:cr=140,"
                                       "noise=alls=22"},
                                      {"-frames:v", "1"});
        // The box filter ends in a comma, so it can be put before the crop or left empty. Being
        // drawn before the crop, the box moves with the texture, not with the window.
        auto scene = [&](const std::string& name, const std::string& box) {
            const fs::path out = folder_ / name;
            // The low quantizer keeps the fine noise through the encoding; the sharpness check
            // depends on it.
            run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-i",
                 texture.string(), "-vf", box + "crop=640:360:x='40+10*t':y='40+5*t'", "-t", "3", "-r", "25", "-c:v",
                 "libx264", "-preset", "ultrafast", "-qp", "6", "-pix_fmt", "yuv420p", out.string()});
            return out;
        };
        const std::string box = "drawbox=x=" + std::to_string(kBoxX) + ":y=" + std::to_string(kBoxY) +
                                ":w=" + std::to_string(kBoxW) + ":h=" + std::to_string(kBoxH) + ":color=red:t=fill,";
        return {scene("cena.mp4", box), scene("limpa.mp4", "")};
    }
};

TEST_F(RemoverMode, removesThePaintedBoxFromEveryFrame) {
    const auto [scene, clean] = scenes();
    const fs::path out = folder_ / "sem-caixa.mp4";
    // At 1 s the box lies at (274, 150) of the window: the painted box covers it.
    Finished run = mervex({"--remover", scene.string(), "0.4", "0.4", "0.2", "0.2", out.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with("Reconstruindo o fundo…\nremendo em ")) << run.out;
    EXPECT_NE(run.out.find(" s; grão 0."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nremovido: " + out.string() + " "), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(probed(out, "v:0", "width"), "640");
    EXPECT_EQ(probed(out, "v:0", "height"), "360");
    const auto frames = [](const fs::path& f) {
        // The qualified name is needed because the local variable run hides the function. Frames
        // are counted by decoding, and the two counts are compared as printed text.
        return tovik::testing::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", f.string()});
    };
    EXPECT_EQ(frames(out), frames(scene));
    // Nothing is kept without --guardar.
    const fs::path patches = home() / ".local/share" / "TOVIK Mervex" / "remocoes";
    EXPECT_TRUE(fs::is_directory(patches));
    EXPECT_TRUE(fs::is_empty(patches));
    EXPECT_TRUE(fs::is_empty(home() / ".cache" / "TOVIK Mervex" / "remocao"));

    // The reference never had the box, so it shows what the removal should have uncovered.
    media::VideoReader removed(out), reference(clean);
    // The box drifts as the window pans. At 2.6 s it starts at (248, 142), while the painted box
    // starts at (256, 144), so a fill that stayed in the painted place would leave red along the
    // left and top edges.
    for (double t : {0.2, 1.0, 2.6}) {
        const Image got = removed.frame(t).image, want = reference.frame(t).image;
        // From texture to window coordinates: at 1 s the pan is (50, 45), so the box lies at (314
        // − 50, 195 − 45) = (264, 150).
        const Region box{kBoxX - panX(t), kBoxY - panY(t), kBoxW, kBoxH};
        // A margin of 24 pixels on each side, 160 × 108 in all. The box itself is left out when
        // the sharpness around it is measured.
        const Region ring{box.x - 24, box.y - 24, box.w + 48, box.h + 48};
        // The box is only about 3% of the frame, so the whole-frame figure says little about the
        // fill. The colour and sharpness checks look at the box alone.
        const double quality = psnr(got, want);
        const auto a = meanColour(got, box), b = meanColour(want, box);
        const double colourGap = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
        const double inside = sharpness(got, box, {0, 0, 0, 0}), around = sharpness(got, ring, box);
        std::printf("t=%.1f PSNR %.1f dB, colour gap %.1f, sharpness %.0f inside / %.0f around\n", t, quality,
                    colourGap, inside, around);
        EXPECT_GT(quality, 30) << t;
        EXPECT_LT(colourGap, 12) << t;
        // Bounds on both sides: a blurred fill falls below half the sharpness of its surroundings,
        // and one with too much grain or hard seams rises above one and a half times.
        EXPECT_GT(inside, 0.5 * around) << t;
        EXPECT_LT(inside, 1.5 * around) << t;
    }
}

TEST_F(RemoverMode, refusesBoxesOutsideTheFrameAndMomentsOutsideTheClip) {
    const fs::path video = make("curto.mp4", {"testsrc2=s=320x240:d=1"}, {"-pix_fmt", "yuv420p"});
    // In order: a value that is no number, a zero width, a negative height, a box past the right
    // edge (0.9 + 0.2 = 1.1) and a negative left edge.
    const std::vector<std::vector<std::string>> boxes{
        {"a", "0.1", "0.2", "0.2"}, {"0.1", "0.1", "0", "0.2"}, {"0.1", "0.1", "0.2", "-0.2"}, {"0.9", "0.1", "0.2", "0.2"},
        {"-0.1", "0.1", "0.2", "0.2"}};
    for (const auto& box : boxes) {
        std::vector<std::string> args{"--remover", video.string()};
        args.insert(args.end(), box.begin(), box.end());
        args.push_back((folder_ / "x.mp4").string());
        Finished run = mervex(args);
        EXPECT_TRUE(run.out.starts_with("ERRO: A caixa precisa")) << run.out;
        EXPECT_EQ(run.status, 1);
    }
    // The moment of the removal must be a time inside the clip.
    const fs::path four = make("quatro.mp4", {"testsrc2=s=320x240:d=4"}, {"-pix_fmt", "yuv420p"});
    // The clip lasts 4 s. Times past its end get a sentence with both figures, written with a
    // decimal comma; a negative time and a word share another.
    const std::vector<std::pair<std::string, std::string>> moments{
        {"100", "ERRO: O momento da remoção (100 s) fica depois do fim do vídeo (4 s)."},
        {"4.5", "ERRO: O momento da remoção (4,5 s) fica depois do fim do vídeo (4 s)."},
        {"-1", "ERRO: O momento da remoção precisa ser um número de segundos, 0 ou mais."},
        {"cedo", "ERRO: O momento da remoção precisa ser um número de segundos, 0 ou mais."}};
    for (const auto& [moment, sentence] : moments) {
        const fs::path output = folder_ / "z.mp4";
        Finished run = mervex({"--remover", four.string(), "0.1", "0.1", "0.2", "0.2", output.string(), moment});
        // The whole output is compared, so a progress line printed before the refusal would fail
        // here too.
        EXPECT_EQ(run.out, sentence + "\n") << moment;
        EXPECT_EQ(run.status, 1) << moment;
        EXPECT_FALSE(fs::exists(output)) << moment;
    }
    // The box is valid here, so the refusal has to come from a file that has sound and no picture.
    const fs::path audio = make("som.m4a", {"sine=d=1"});
    Finished run = mervex({"--remover", audio.string(), "0.1", "0.1", "0.2", "0.2", (folder_ / "y.mp4").string()});
    EXPECT_TRUE(run.out.starts_with("ERRO: ")) << run.out;
    EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace tovik::testing
