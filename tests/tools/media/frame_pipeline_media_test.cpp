// The frame pipeline over lavfi clips: upright frames of the bounded size,
// every frame through the function, in order.
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/media_fixture.h"
#include "platform/media/video_reader.h"
#include "encoder_settings.h"
#include "tools/frame_pipeline.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace tovik::tools {
namespace {

namespace fs = std::filesystem;

// The inherited folder gives each test its folder_ and make(), which builds clips out of lavfi
// sources.
class FramePipelineMedia : public testing::MediaFolder {};

TEST_F(FramePipelineMedia, APortraitPhoneVideoComesUprightAndProcessed) {
    const fs::path plain = make("plano.mp4", {"testsrc2=size=320x180:rate=30:duration=2"},
                                {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    // The stream is copied, so the stored pictures stay 320x180 and only the rotation tag changes.
    // The 180x320 checked further down can therefore come only from the pipeline turning the
    // frames.
    const fs::path turned = folder_ / "de-lado.mp4";
    testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", plain.string(), "-c", "copy",
                  "-metadata:s:v:0", "rotate=90", turned.string()});
    // Atomic, so the count holds even when frames are processed on several threads at once.
    std::atomic<int> calls = 0;
    double last = -1;
    const fs::path out = folder_ / "saida.mp4";
    // lado is far above the clip's longer side of 320, and the copy still comes out 180x320: the
    // bound shrinks pictures but doesn't enlarge them.
    runPipeline(turned, out, {.lado = 1920, .qps = 30}, [&](double p) { last = p; },
                [&](const Image& frame, double, media::PixelSize size) {
                    ++calls;
                    // The frame arrives already at the size passed beside it, so the function can
                    // allocate its result from size alone.
                    EXPECT_EQ(frame.width(), size.width);
                    Image white(size.width, size.height);
                    for (int y = 0; y < size.height; ++y)
                        for (int x = 0; x < size.width * 4; ++x) white.row(y)[x] = 255;
                    return white;
                });
    // 2 s at 30 frames per second: each frame goes through the function once.
    EXPECT_EQ(calls.load(), 60);
    EXPECT_LE(last, 1.0);
    const media::Asset asset = media::probe(out);
    ASSERT_TRUE(asset.video);
    EXPECT_FALSE(asset.audio);
    EXPECT_EQ(asset.video->width, 180);
    EXPECT_EQ(asset.video->height, 320);
    media::VideoReader reader(out);
    auto f = reader.next();
    ASSERT_TRUE(f);
    // Byte 1 of the pixel at column 100, its green. The threshold is 250 rather than 255 because
    // the white has been through lossy encoding.
    EXPECT_GE(f->image.row(100)[100 * 4 + 1], 250);

    const fs::path sound = make("som.m4a", {"sine=frequency=440:duration=1"}, {"-c:a", "aac"});
    try {
        // An input with sound alone must fail with the message for the user and leave no output
        // file behind. The progress callback is left empty here.
        runPipeline(sound, folder_ / "nada.mp4", {}, {}, [](const Image& i, double, media::PixelSize) { return i; });
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O vídeo não tem imagem");
    }
    EXPECT_FALSE(fs::exists(folder_ / "nada.mp4"));
}

// Frames are recycled from batch to batch and drawn in place: a frame the
// first stage kept must never be drawn into, nor refilled with a later one.
TEST_F(FramePipelineMedia, AFrameKeptByTheFirstStageIsNeitherDrawnIntoNorRecycled) {
    const fs::path source = make("fonte.mp4", {"testsrc2=size=320x180:rate=30:duration=2"},
                                 {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    std::vector<std::pair<double, Image>> kept;
    std::atomic<int> inPlace = 0;
    auto white = [](Image& image) {
        for (int y = 0; y < image.height(); ++y) std::memset(image.row(y), 255, std::size_t(image.width()) * 4);
    };
    runPipelineInOrder(source, folder_ / "saida.mp4", {.qps = 30}, {},
                       [&](const Image& frame, double seconds, media::PixelSize) -> FrameDrawing {
                           // Every third frame is kept, as a key made on it would be.
                           const bool keep = kept.size() * 3 <= std::size_t(std::lround(seconds * 30));
                           // Keeps frames 0, 3, 6 and so on up to 57, which makes the 20 expected
                           // below: with one kept, 1 * 3 <= 1 and <= 2 fail, and 3 <= 3 holds. The
                           // count works, and needs no lock, only while this stage sees the frames
                           // one at a time and in order.
                           if (keep) kept.emplace_back(seconds, frame);
                           return [&, white](Image f) {
                               // Asked before the move, while f still holds its pixels. A frame
                               // also held in kept is shared, so it is cloned and the kept pixels
                               // stay untouched; an unshared one is painted in place.
                               const bool own = f.unique();
                               Image out = own ? std::move(f) : f.clone();
                               if (own) ++inPlace;
                               white(out);
                               return out;
                           };
                       });
    ASSERT_EQ(kept.size(), 20u);
    // Without this the test could pass with every frame cloned, never trying the drawing in place.
    EXPECT_GT(inPlace.load(), 0);
    media::VideoReader reader(source, {.size = {320, 180}, .upright = true});
    // A fresh decode is the reference: a kept frame drawn into would be white, and a recycled one
    // would show a later moment.
    for (const auto& [seconds, image] : kept)
        EXPECT_TRUE(image.samePixels(reader.frame(seconds).image)) << "frame at " << seconds << " s changed";
    media::VideoReader written(folder_ / "saida.mp4");
    // Steps of 7 meet both kinds of frame: 0, 21 and 42 were kept and cloned, the others were not
    // kept.
    for (int k = 0; k < 60; k += 7) {
        const Image out = written.frame(k / 30.0).image;
        EXPECT_GE(out.row(90)[160 * 4 + 1], 250) << "frame " << k;
    }
}

// A copy with a quality is encoded at that quality, its bit rate only the
// cap; without one the rate is the average.
TEST_F(FramePipelineMedia, TheCopysQualityAndRateReachTheEncoder) {
    const fs::path source = make("fonte.mp4", {"testsrc2=size=320x180:rate=30:duration=1"},
                                 {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const auto same = [](const Image& i, double, media::PixelSize) { return i; };
    runPipeline(source, folder_ / "qualidade.mp4", {.taxa = 1.6, .quality = 16, .preset = "veryfast"}, {}, same);
    const std::string capped = fixture::x264Settings(folder_ / "qualidade.mp4");
    EXPECT_EQ(fixture::x264Setting(capped, "rc"), "crf") << capped;
    EXPECT_EQ(fixture::x264Setting(capped, "crf"), "16.0");
    // The same taxa of 1.6 gives 25600 in both copies, here as the ceiling over crf and below as
    // the average bitrate.
    EXPECT_EQ(fixture::x264Setting(capped, "vbv_maxrate"), "25600");
    EXPECT_EQ(fixture::x264Setting(capped, "subme"), "2");  // veryfast

    // Only quality is left out, so the change from crf to abr comes from that alone.
    runPipeline(source, folder_ / "taxa.mp4", {.taxa = 1.6, .preset = "veryfast"}, {}, same);
    const std::string average = fixture::x264Settings(folder_ / "taxa.mp4");
    EXPECT_EQ(fixture::x264Setting(average, "rc"), "abr") << average;
    EXPECT_EQ(fixture::x264Setting(average, "bitrate"), "25600");
}

}  // namespace
}  // namespace tovik::tools
