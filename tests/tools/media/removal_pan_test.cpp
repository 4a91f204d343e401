// Object removal on panned footage: a textured scene made from the pictures
// of python3-skimage, panned by ffmpeg with and without a red and yellow
// object standing in it, so the clean scene of every frame is known. The
// processed copy is scored against it (PSNR inside the painted box) next to
// OpenCV's Telea inpainting of the same box, and the object's colours must
// be gone from the box on every frame. Contact sheets (before, after, Telea)
// are left in the build folder. The harder pans have the object drifting
// against the camera's diagonal pan, over the textures or over a chaotic
// cellular automaton, its box a quarter of the frame wide: there the scene
// behind it shows on other frames, and the fill must be that scene.
#include "document/tovik_error.h"
#include "platform/media/media_fixture.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"
#include "tools/removal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tovik::tools::removal {
namespace {

namespace fs = std::filesystem;

const fs::path kData = "/usr/lib/python3/dist-packages/skimage/data";

struct Pan {
    const char* name;
    int width, height;  // the frame
    double vx, vy;      // pixels a second
    int object = 140;   // the object's side
    bool face = false;  // the astronaut's portrait, the object beside her face
    // The object moving on its own, across the frame, pixels a second (laid
    // over the panned scene), its height when not square, and a scene of a
    // chaotic cellular automaton in place of the textures.
    double driftX = 0, driftY = 0;
    int objectH = 0;
    bool automaton = false;
    double gain = 0;  // how far the removal must beat Telea, dB
};

bool drifts(const Pan& p) { return p.driftX != 0 || p.driftY != 0; }
int sceneKind(const Pan& p) { return p.face ? 1 : p.automaton ? 2 : 0; }

constexpr int kSceneW = 2560, kSceneH = 2048;
// In the portrait scene (the astronaut at 1024 × 1024): the crop's start
// and the object's place, just right of her face.
constexpr int kFaceCropX = 150, kFaceCropY = 60, kFaceObjectX = 600, kFaceObjectY = 250;
constexpr double kFps = 24, kSeconds = 2, kRemovalAt = 1;

// Where the crop starts, so that every pan stays inside the scene.
int startX(const Pan& p) { return p.face ? kFaceCropX : p.vx < 0 ? int(-p.vx * kSeconds) + 20 : 20; }
int startY(const Pan& p) { return p.face ? kFaceCropY : p.vy < 0 ? int(-p.vy * kSeconds) + 20 : 20; }

bool objectColour(const std::uint8_t* p) {  // BGRA
    const int b = p[0], g = p[1], r = p[2];
    const bool red = r > 150 && g < 100 && b < 100;
    const bool yellow = r > 150 && g > 150 && b < 100;
    return red || yellow;
}

PixelBox grownBox(PixelBox b, int by, int width, int height) {
    const int l = std::max(b.x - by, 0), t = std::max(b.y - by, 0);
    const int r = std::min(b.x + b.w + by, width), bottom = std::min(b.y + b.h + by, height);
    return {l, t, r - l, bottom - t};
}

// The box of the pixels where the two frames differ: the object.
std::optional<PixelBox> differing(const Image& a, const Image& b) {
    int l = a.width(), t = a.height(), r = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint8_t* p = a.row(y);
        const std::uint8_t* q = b.row(y);
        for (int x = 0; x < a.width(); ++x)
            for (int k = 0; k < 3; ++k)
                if (std::abs(p[4 * x + k] - q[4 * x + k]) > 60) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), bottom = std::max(bottom, y);
                    break;
                }
    }
    if (r < 0) return std::nullopt;
    return PixelBox{l, t, r - l + 1, bottom - t + 1};
}

double psnr(const Image& a, const Image& b, PixelBox box) {
    double sum = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            for (int k = 0; k < 3; ++k) {
                const double d = double(a.row(y)[4 * x + k]) - b.row(y)[4 * x + k];
                sum += d * d;
            }
    const double mse = sum / (3.0 * box.w * box.h);
    return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

int objectPixels(const Image& frame, PixelBox box) {
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) n += objectColour(frame.row(y) + 4 * x);
    return n;
}

// Telea's fill of `box` grown by `grow` on the frame with the object,
// worked on a crop.
Image teleaOf(const Image& frame, PixelBox painted, int grow) {
    const PixelBox box = grownBox(painted, grow, frame.width(), frame.height());
    const PixelBox area = grownBox(box, 40, frame.width(), frame.height());
    const retouch::Area a{area.x, area.y, area.w, area.h};
    GreyPlane hole(area.w, area.h);
    for (int y = box.y - area.y; y < box.y - area.y + box.h; ++y)
        for (int x = box.x - area.x; x < box.x - area.x + box.w; ++x) hole.at(x, y) = 255;
    const Image filled = retouch::teleaFilled(retouch::cropped(frame, a), hole);
    Image out = frame.clone();
    for (int y = 0; y < area.h; ++y) std::copy_n(filled.row(y), 4 * area.w, out.row(area.y + y) + 4 * area.x);
    return out;
}

// Pictures on white, 8 pixels apart, in a row or a column: a contact sheet.
Image arranged(const std::vector<Image>& pictures, bool inRow) {
    int width = 0, height = 0;
    for (const Image& p : pictures) {
        if (inRow) width += p.width() + 8, height = std::max(height, p.height());
        else width = std::max(width, p.width()), height += p.height() + 8;
    }
    Image out(width, height);
    for (int y = 0; y < height; ++y) std::fill_n(out.row(y), 4 * width, std::uint8_t(255));
    int at = 0;
    for (const Image& p : pictures) {
        for (int y = 0; y < p.height(); ++y)
            std::copy_n(p.row(y), 4 * p.width(), inRow ? out.row(y) + 4 * at : out.row(at + y));
        at += (inRow ? p.width() : p.height()) + 8;
    }
    return out;
}

struct Scores {
    double removal = 0, telea = 0;  // mean PSNR over the frames, dB; Telea on the engine's hole
    double teleaBox = 0;            // Telea on the painted box alone
    double worstRemoval = 99;
    int worstObjectPixels = 0;
    int frames = 0;
};

class RemovalPan : public testing::MediaFolder {
protected:
    void SetUp() override {
        if (!fs::exists(kData / "grass.png")) GTEST_SKIP() << "python3-skimage is not installed";
        MediaFolder::SetUp();
    }

    static std::string texturesGraph() {
        return "[0:v]format=gray,tile=5x4,format=rgb24,colorchannelmixer=rr=0.55:gg=0.8:bb=0.45[a];"
               "[1:v]format=gray,tile=5x4,format=rgb24,colorchannelmixer=rr=0.5:gg=0.6:bb=0.8[b];"
               "[2:v]format=gray,scale=" + std::to_string(kSceneW) + ":" + std::to_string(kSceneH) +
               ",format=rgb24,colorchannelmixer=rr=0.45:gg=0.5:bb=0.4[c];"
               "[a][b]blend=all_mode=average[ab];[ab][c]blend=all_mode=average";
    }

    // The scene picture; with the object of side k at (ox, oy) of the scene.
    // Kept as a PPM: the pan reads it once per frame, and inflating a PNG of
    // the whole scene each time cost more than making the video.
    fs::path scene(const std::string& name, const Pan& p, std::optional<std::pair<int, int>> object,
                   const fs::path& into) {
        std::vector<std::string> inputs;
        std::string graph;
        if (p.face) {
            inputs = {"-i", (kData / "astronaut.png").string()};
            graph = "[0:v]scale=1024:1024,format=rgb24";
        } else if (p.automaton) {
            // Rule 30 from a random row: structure at every scale that no
            // smear of the border can guess.
            graph = "cellauto=s=" + std::to_string(kSceneW / 3) + "x" + std::to_string(kSceneH / 3) +
                    ":rule=30:random_fill_ratio=0.5:random_seed=7:full=1,scale=" + std::to_string(kSceneW) + "x" +
                    std::to_string(kSceneH) +
                    ":flags=bicubic,gblur=sigma=1.5,format=rgb24,colorchannelmixer=rr=0.7:gg=0.55:bb=0.35";
        } else {
            // The textures' blend is the costly part and the same for every
            // pan: it is kept, in the filters' own yuv444p, and the object
            // drawn on it here gives the same picture as the whole graph.
            // The clean scene is made from it too, so the two scenes differ
            // only where the object stands.
            inputs = {"-i", blendedTextures().string()};
            graph = "[0:v]null";
        }
        if (object) {
            const int ox = object->first, oy = object->second, k = p.object, inner = k * 3 / 7;
            graph += ",drawbox=x=" + std::to_string(ox) + ":y=" + std::to_string(oy) + ":w=" + std::to_string(k) +
                     ":h=" + std::to_string(k) + ":color=red:t=fill,drawbox=x=" + std::to_string(ox + (k - inner) / 2) +
                     ":y=" + std::to_string(oy + (k - inner) / 2) + ":w=" + std::to_string(inner) +
                     ":h=" + std::to_string(inner) + ":color=yellow:t=fill";
        }
        graph += "[out]";
        const fs::path out = into / name;
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
        argv.insert(argv.end(), inputs.begin(), inputs.end());
        argv.insert(argv.end(), {"-filter_complex", graph, "-map", "[out]", "-frames:v", "1", out.string()});
        testing::run(argv);
        return out;
    }

    // Pictures that are the same for every pan of a kind (the textures or
    // the portrait): made once per process, in a folder removed at exit.
    struct Shared {
        fs::path folder;
        std::map<int, fs::path> clean;
        fs::path blend;
        ~Shared() {
            std::error_code error;
            if (!folder.empty()) fs::remove_all(folder, error);
        }
    };
    static Shared& shared() {
        static Shared s;
        if (s.folder.empty()) {
            std::string pattern = (fs::temp_directory_path() / "mervex-pan-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
            s.folder = pattern;
        }
        return s;
    }

    // The scene without the object.
    fs::path cleanScene(const Pan& p) {
        fs::path& file = shared().clean[sceneKind(p)];
        const char* names[] = {"limpo.ppm", "limpo-rosto.ppm", "limpo-automato.ppm"};
        if (file.empty()) file = scene(names[sceneKind(p)], p, std::nullopt, shared().folder);
        return file;
    }

    // The textures' blend as the filters leave it, before the conversion to RGB.
    fs::path blendedTextures() {
        fs::path& file = shared().blend;
        if (!file.empty()) return file;
        const fs::path out = shared().folder / "mistura.nut";
        testing::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-i",
                      (kData / "grass.png").string(), "-loop", "1", "-i", (kData / "gravel.png").string(), "-loop",
                      "1", "-i", (kData / "moon.png").string(), "-filter_complex", texturesGraph() + "[out]", "-map",
                      "[out]", "-frames:v", "1", "-c:v", "rawvideo", "-pix_fmt", "yuv444p", out.string()});
        return file = out;
    }

    // The pan of the scene picture; with `drifting`, the object laid over
    // it, moving across the frame on its own.
    fs::path panned(const fs::path& picture, const Pan& p, const std::string& name, bool drifting = false) {
        char crop[200];
        std::snprintf(crop, sizeof crop, "crop=%d:%d:x='%d+%g*t':y='%d+%g*t'", p.width, p.height, startX(p), p.vx,
                      startY(p), p.vy);
        const fs::path out = folder_ / name;
        // The loop filter repeats the picture decoded once: the image demuxer's
        // -loop reads the whole scene file again for every frame. setpts keeps
        // the crop's t what -loop gave it, so the movie is the same.
        std::string graph =
            "[0:v]loop=loop=" + std::to_string(int(kFps * kSeconds) - 1) + ":size=1,setpts=N," + crop;
        if (drifting) {
            const int k = p.object, kh = p.objectH ? p.objectH : p.object;
            const int iw = k * 3 / 7, ih = kh * 3 / 7;
            char over[400];
            std::snprintf(over, sizeof over,
                          "[s];color=c=red:s=%dx%d:r=%d,drawbox=x=%d:y=%d:w=%d:h=%d:color=yellow:t=fill[o];"
                          "[s][o]overlay=x='%d+%g*(t-%g)':y='%d+%g*(t-%g)':shortest=1",
                          k, kh, int(kFps), (k - iw) / 2, (kh - ih) / 2, iw, ih, (p.width - k) / 2, p.driftX,
                          kRemovalAt, int(p.height * 0.55) - kh / 2, p.driftY, kRemovalAt);
            graph += over;
        }
        graph += ",format=yuv420p[out]";
        testing::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-framerate",
                      std::to_string(int(kFps)), "-i", picture.string(), "-filter_complex", graph, "-map", "[out]",
                      "-frames:v", std::to_string(int(kFps * kSeconds)), "-c:v", "libx264", "-preset", "ultrafast",
                      "-crf", "8", out.string()});
        return out;
    }

    Scores removeAndScore(const Pan& p) {
        // The object stands a little off the middle of the frame at the removal time.
        const int ox = p.face ? kFaceObjectX : startX(p) + int(p.vx * kRemovalAt) + int(p.width * 0.45),
                  oy = p.face ? kFaceObjectY : startY(p) + int(p.vy * kRemovalAt) + int(p.height * 0.55);
        const fs::path withObject =
            drifts(p) ? panned(cleanScene(p), p, "objeto.mp4", true)
                      : panned(scene("objeto.ppm", p, std::make_pair(ox, oy), folder_), p, "objeto.mp4");
        const fs::path clean = panned(cleanScene(p), p, "limpo.mp4");

        // The user's box: the object and a margin, as painted.
        const Image frame = frameAt(withObject, kRemovalAt);
        const auto object = differing(frame, frameAt(clean, kRemovalAt));
        EXPECT_TRUE(object);
        if (!object) return {};
        const PixelBox painted = grownBox(*object, 12, frame.width(), frame.height());
        GreyPlane mask(frame.width(), frame.height());
        for (int y = painted.y; y < painted.y + painted.h; ++y)
            for (int x = painted.x; x < painted.x + painted.w; ++x) mask.at(x, y) = 255;
        const Box box{double(painted.x), double(painted.y), double(painted.w), double(painted.h)};
        auto filler = classicalInpainter();
        const Patch patch = makePatch(frame, mask, box, *filler);
        const double hole = holeRadius(patch.rect);
        const Folders folders{folder_ / "remocoes", folder_ / "remocao"};
        const Remocao removal = recordFor(patch, {frame.width(), frame.height()}, kRemovalAt, grain(frame, box));
        savePatch(patch, removal, folders.patches);
        const fs::path copy = processed(withObject, {removal}, folders);

        media::VideoReader before(withObject, {.upright = true}), after(copy, {.upright = true}),
            truth(clean, {.upright = true});
        Scores s;
        std::vector<Image> sheet;
        while (auto b = before.next()) {
            auto a = after.next();
            auto c = truth.next();
            if (!a || !c) break;
            const auto at = differing(b->image, c->image);
            if (!at) continue;  // the object has left the frame
            const PixelBox inBox = grownBox(*at, 12, b->image.width(), b->image.height());
            // The engine fills the painted box grown by the hole radius (to
            // take the object's fringe); Telea is scored on that hole too.
            const Image telea = teleaOf(b->image, inBox, int(std::lround(hole)));
            const double r = psnr(a->image, c->image, inBox), t = psnr(telea, c->image, inBox);
            s.teleaBox += psnr(teleaOf(b->image, inBox, 0), c->image, inBox);
            s.removal += r, s.telea += t, ++s.frames;
            s.worstRemoval = std::min(s.worstRemoval, r);
            s.worstObjectPixels =
                std::max(s.worstObjectPixels, objectPixels(a->image, inBox) - objectPixels(c->image, inBox));
            if (s.frames == 1 || std::abs(b->time - kRemovalAt) < 0.5 / kFps || s.frames == int(kFps * kSeconds)) {
                const PixelBox view = grownBox(inBox, 60, b->image.width(), b->image.height());
                const retouch::Area v{view.x, view.y, view.w, view.h};
                sheet.push_back(arranged({retouch::cropped(b->image, v), retouch::cropped(a->image, v),
                                          retouch::cropped(telea, v), retouch::cropped(c->image, v)},
                                         true));
            }
        }
        if (s.frames) s.removal /= s.frames, s.telea /= s.frames, s.teleaBox /= s.frames;
        std::error_code error;
        fs::create_directories(MERVEX_SHEETS_DIR, error);
        if (!sheet.empty())
            media::writePicture(arranged(sheet, false), fs::path(MERVEX_SHEETS_DIR) / (std::string(p.name) + ".png"));
        return s;
    }
};

class RemovalPanSuite : public RemovalPan, public ::testing::WithParamInterface<Pan> {};

// Still, horizontal, vertical and diagonal pans of several speeds, small and
// full HD, portrait and landscape, and an object beside a face.
TEST_P(RemovalPanSuite, TheObjectIsGoneOnEveryFrame) {
    const Pan& p = GetParam();
    const Scores s = removeAndScore(p);
    std::printf("%s: %d frames, removal %.2f dB (worst %.2f), Telea %.2f dB (on the box alone %.2f), object pixels "
                "at most %d\n",
                p.name, s.frames, s.removal, s.worstRemoval, s.telea, s.teleaBox, s.worstObjectPixels);
    EXPECT_GE(s.frames, int(kFps * kSeconds) - 2);
    EXPECT_GE(s.removal, s.telea + p.gain);
    EXPECT_LE(s.worstObjectPixels, 20);
}

INSTANTIATE_TEST_SUITE_P(Suite, RemovalPanSuite,
                         ::testing::Values(Pan{"retrato-40-10", 1080, 1920, 40, 10}, Pan{"retrato-90-40", 1080, 1920, 90, 40},
                                           Pan{"paisagem-40-10", 1920, 1080, 40, 10},
                                           Pan{"paisagem-menos70-35", 1920, 1080, -70, 35},
                                           Pan{"paisagem-parada", 1920, 1080, 0, 0},
                                           Pan{"pequena-parada", 640, 360, 0, 0, 80},
                                           Pan{"pequena-horizontal", 640, 360, 60, 0, 80},
                                           Pan{"pequena-vertical", 640, 360, 0, 45, 80},
                                           Pan{"pequena-diagonal", 640, 360, 40, 10, 80},
                                           Pan{"rosto-parado", 640, 640, 0, 0, 120, true},
                                           Pan{"rosto-horizontal", 640, 640, 15, 0, 120, true},
                                           // The object drifting against a diagonal pan, its box a
                                           // quarter of the frame wide: the scene behind it shows on
                                           // other frames and must be what fills it.
                                           Pan{"retrato-deriva", 1080, 1920, 60, 45, 274, false, 50, 35, 197, false, 6},
                                           Pan{"pequena-deriva-automato", 360, 640, 40, 30, 66, false, 30, 20, 50, true, 6}),
                         [](const ::testing::TestParamInfo<Pan>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace tovik::tools::removal
