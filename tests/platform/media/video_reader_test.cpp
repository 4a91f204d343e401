#include "media_fixture.h"

#include "platform/media/video_reader.h"
#include "document/tovik_error.h"

#include <cmath>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;

class VideoReading : public testing::MediaFolder {
protected:
    // testsrc2 changes every frame; key frames each second and B-frames, so
    // a seek usually lands between key frames and frames come out of order.
    fs::path clip(const std::string& rate = "30", const std::string& size = "360x640") {
        return make("clipe.mp4", {"testsrc2=size=" + size + ":rate=" + rate + ":duration=3"},
                    {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "film", "-bf", "2", "-g", rate == "30" ? "30" : "60",
                     "-pix_fmt", "yuv420p"});
    }

    static std::vector<VideoReader::Frame> all(const fs::path& file) {
        VideoReader reader(file);
        std::vector<VideoReader::Frame> frames;
        while (auto f = reader.next())
            frames.push_back(std::move(*f));
        return frames;
    }
};

TEST_F(VideoReading, sequentialFramesCarryTheirExactTimes) {
    auto frames = all(clip());
    ASSERT_EQ(frames.size(), 90u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        EXPECT_NEAR(frames[k].time, double(k) / 30, 1e-9) << k;
        EXPECT_NEAR(frames[k].duration, 1.0 / 30, 1e-9) << k;
        EXPECT_EQ(frames[k].image.width(), 360);
        EXPECT_EQ(frames[k].image.height(), 640);
    }
    EXPECT_FALSE(frames[10].image.samePixels(frames[11].image));
}

TEST_F(VideoReading, seekLandsOnTheFrameShownAtThatTime) {
    auto file = clip("30000/1001");
    auto frames = all(file);
    ASSERT_EQ(frames.size(), 90u);
    const double period = 1001.0 / 30000;
    VideoReader reader(file);
    // Key frames, frames just after them, mid-frame times, times a hair
    // before a frame (as ticks of 1/600 s round them), both ends and past the end.
    struct Case {
        double time;
        std::size_t frame;
    };
    std::vector<Case> cases{{0, 0},          {-1, 0},       {60 * period, 60},           {61 * period, 61},
                            {45.5 * period, 45}, {std::round(29 * period * 600) / 600, 29},
                            {89 * period, 89}, {10, 89},   {1 * period, 1},            {59.9 * period, 59}};
    for (const Case& c : cases) {
        reader.seek(c.time);
        auto f = reader.next();
        ASSERT_TRUE(f) << c.time;
        EXPECT_NEAR(f->time, frames[c.frame].time, 1e-9) << c.time;
        EXPECT_TRUE(f->image.samePixels(frames[c.frame].image)) << "at " << c.time << " wanted frame " << c.frame;
        if (c.frame + 1 < frames.size()) {  // and reading goes on from there
            auto after = reader.next();
            ASSERT_TRUE(after);
            EXPECT_TRUE(after->image.samePixels(frames[c.frame + 1].image)) << c.time;
        }
    }
}

TEST_F(VideoReading, frameAtWalksForwardAndJumpsBack) {
    auto file = clip();
    auto frames = all(file);
    VideoReader reader(file);
    for (double t : {1.5, 1.51, 1.6, 2.9, 0.2, 0.2, 3.5}) {
        std::size_t k = std::min<std::size_t>(89, std::size_t(std::floor(t * 30 + 1e-9)));
        VideoReader::Frame f = reader.frame(t);
        EXPECT_TRUE(f.image.samePixels(frames[k].image)) << t;
    }
}

TEST_F(VideoReading, scrubbingForwardInsideAGroupOfPicturesSeeksOnce) {
    // Key frames every 4 s: a walk from 0.5 to 3.9 stays in the first group,
    // farther than any fixed read-on distance; 4.2 starts the next group.
    fs::path file = make("gop.mp4", {"testsrc2=size=180x320:rate=30:duration=6"},
                         {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "120", "-keyint_min", "120",
                          "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    auto frames = all(file);
    VideoReader reader(file);
    for (double t : {0.5, 0.6, 2.7, 3.9}) {
        VideoReader::Frame f = reader.frame(t);
        EXPECT_TRUE(f.image.samePixels(frames[std::size_t(std::floor(t * 30 + 1e-9))].image)) << t;
    }
    EXPECT_EQ(reader.seeks(), 1);
    EXPECT_TRUE(reader.frame(4.2).image.samePixels(frames[126].image));
    EXPECT_EQ(reader.seeks(), 2);
    // Back inside a group: to its key frame, once.
    EXPECT_TRUE(reader.frame(4.1).image.samePixels(frames[123].image));
    EXPECT_EQ(reader.seeks(), 3);
}

// B-frames in a pyramid (some are references, some not) and a key frame
// every two seconds: a seek to a far frame leaves out the frames on the way
// that nothing refers to, and every frame it lands on is still the one
// sequential decoding gives.
TEST_F(VideoReading, seeksSkipUnreferencedFramesAndStayExact) {
    fs::path file = make("piramide.mp4", {"testsrc2=size=180x320:rate=30:duration=5"},
                         {"-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-b-pyramid", "normal", "-g", "60",
                          "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    auto frames = all(file);
    ASSERT_EQ(frames.size(), 150u);
    for (int threads : {1, 2}) {
        VideoReader reader(file, {.threads = threads});
        // Key frames, a hair and a frame after them, deep inside a group, the
        // end and past it.
        for (double t : {2.0, 2.0005, 2.0 + 1.0 / 30, 3.95, 0.0, 1.99, 4.0, 4.97, 3.3, 2.5, 7.0}) {
            const std::size_t k = std::min<std::size_t>(149, std::size_t(std::floor(t * 30 + 1e-6)));
            const long before = reader.decoded();
            reader.seek(t);
            auto f = reader.next();
            ASSERT_TRUE(f) << t;
            EXPECT_NEAR(f->time, frames[k].time, 1e-9) << t;
            EXPECT_TRUE(f->image.samePixels(frames[k].image)) << "threads " << threads << " at " << t;
            // From the key frame at or before the target: no group too early,
            // and fewer frames than lie between them once there are many.
            const long decodedHere = reader.decoded() - before;
            const long fromKey = long(k % 60) + 1;
            EXPECT_LE(decodedHere, fromKey + 8) << t;
            if (fromKey > 30) { EXPECT_LT(decodedHere, fromKey) << t; }
            auto after = reader.next();
            if (k + 1 < frames.size()) {
                ASSERT_TRUE(after) << t;
                EXPECT_TRUE(after->image.samePixels(frames[k + 1].image)) << t;
            }
        }
        // Scrubbing forward inside a group skips as well, and stays exact.
        for (double t : {0.1, 0.9, 1.5, 1.97}) {
            const std::size_t k = std::size_t(std::floor(t * 30 + 1e-6));
            EXPECT_TRUE(reader.frame(t).image.samePixels(frames[k].image)) << t;
        }
    }
}

// A decode abandoned between packets throws Cancelled and leaves the reader
// usable: a later time in the same group decodes on from where it stopped,
// an earlier one seeks, and each lands on the exact frame. A seek keeps its
// key frame for the hook until asked (or until the decode is abandoned).
TEST_F(VideoReading, aCancelledDecodeStopsBetweenPacketsAndTheReaderGoesOn) {
    fs::path file = make("gop.mp4", {"testsrc2=size=180x320:rate=30:duration=6"},
                         {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "120", "-keyint_min", "120",
                          "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    auto frames = all(file);
    int asked = 0, stopAfter = 1 << 30;
    std::vector<double> keys;
    VideoReader reader(file, {.threads = 1,
                              .cancelled = [&] { return ++asked > stopAfter; },
                              .keyFrame = [&](const Image& image, double t) {
                                  EXPECT_TRUE(image.samePixels(frames[std::size_t(std::lround(t * 30))].image));
                                  keys.push_back(t);
                              }});
    stopAfter = 20;
    EXPECT_THROW(reader.frame(3.5), Cancelled);
    const long decodedBefore = reader.decoded();
    EXPECT_GT(decodedBefore, 0);
    EXPECT_LT(decodedBefore, 40);
    EXPECT_EQ(reader.seeks(), 1);
    ASSERT_EQ(keys, std::vector<double>{0.0});

    stopAfter = 1 << 30;
    for (double t : {1.5, 3.9}) {
        EXPECT_TRUE(reader.frame(t).image.samePixels(frames[std::size_t(std::floor(t * 30 + 1e-9))].image)) << t;
        EXPECT_EQ(reader.seeks(), 1) << t;
    }
    // Cancelled again, then asked for an earlier time: back to its key frame.
    asked = 0, stopAfter = 8;
    EXPECT_THROW(reader.frame(5.5), Cancelled);
    EXPECT_EQ(keys.back(), 4.0);
    stopAfter = 1 << 30;
    EXPECT_TRUE(reader.frame(4.5).image.samePixels(frames[135].image));
    EXPECT_TRUE(reader.frame(0.5).image.samePixels(frames[15].image));
    EXPECT_EQ(keys.back(), 4.0);
    reader.handKeyFrame();
    EXPECT_EQ(keys.back(), 0.0);
    reader.handKeyFrame();
    EXPECT_EQ(keys.size(), 3u);
    // Landing on the key frame hands it with the frame, converted once.
    EXPECT_TRUE(reader.frame(4.0).image.samePixels(frames[120].image));
    EXPECT_EQ(keys.back(), 4.0);
    EXPECT_EQ(keys.size(), 4u);
}

// A variable frame rate with one-second gaps: a frame long on screen, well
// before the target, is still the one shown when nothing comes between.
TEST_F(VideoReading, seekIntoALongFrameOfAVariableRateIsExact) {
    fs::path file = make("lacunas.mp4", {"testsrc2=size=180x320:rate=30:duration=5"},
                         {"-vf", "setpts=(N/30+gte(N\\,40)+gte(N\\,81)+gte(N\\,122))/TB", "-fps_mode", "passthrough",
                          "-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-b-pyramid", "normal", "-g", "60",
                          "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    auto frames = all(file);
    ASSERT_EQ(frames.size(), 150u);
    ASSERT_GT(frames[40].time - frames[39].time, 0.9);
    VideoReader reader(file);
    for (std::size_t k : {39u, 80u, 121u, 38u, 79u, 120u}) {
        for (double into : {0.05, 0.5, 0.9}) {
            const double t = frames[k].time + into * frames[k].duration;
            reader.seek(t);
            auto f = reader.next();
            ASSERT_TRUE(f) << t;
            EXPECT_TRUE(f->image.samePixels(frames[k].image)) << "frame " << k << " at " << t;
            EXPECT_TRUE(reader.frame(t + 0.001).image.samePixels(frames[k].image)) << t;
        }
    }
}

TEST_F(VideoReading, scalesToTheAskedSizeOrFitsABox) {
    auto file = clip();
    VideoReader::Options exact;
    exact.size = {90, 160};
    EXPECT_EQ(VideoReader(file, exact).frame(1).image.width(), 90);
    VideoReader::Options box;
    box.maxSize = {160, 160};
    VideoReader boxed(file, box);
    EXPECT_EQ(boxed.outputSize(), (PixelSize{90, 160}));
    EXPECT_EQ(boxed.frame(0).image.height(), 160);
    EXPECT_EQ(fitted({1080, 1920}, {160, 160}), (PixelSize{90, 160}));
    EXPECT_EQ(fitted({100, 50}, {160, 160}), (PixelSize{100, 50}));
    EXPECT_EQ(fitted({100, 50}, {160, 160}, true), (PixelSize{160, 80}));
}

TEST_F(VideoReading, uprightTurnsFramesAsPlayersDo) {
    // Left half red, right half blue, stored with a quarter turn clockwise:
    // upright, red is on top.
    auto plain = make("deitado.mp4", {"color=c=red:s=64x32:d=0.2,drawbox=x=32:y=0:w=32:h=32:color=blue:t=fill"},
                      {"-c:v", "libx264", "-pix_fmt", "yuv444p"});
    fs::path rotated = folder_ / "em-pe.mp4";
    testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", plain.string(), "-c", "copy",
                  "-metadata:s:v:0", "rotate=270", rotated.string()});

    VideoReader stored(rotated);
    EXPECT_EQ(stored.track().rotation, 90);
    Image raw = stored.frame(0).image;
    ASSERT_EQ(raw.width(), 64);

    VideoReader::Options options;
    options.upright = true;
    VideoReader upright(rotated, options);
    Image image = upright.frame(0).image;
    ASSERT_EQ(image.width(), 32);
    ASSERT_EQ(image.height(), 64);
    auto red = [](std::uint32_t p) { return (p >> 16 & 0xff) > 200 && (p & 0xff) < 60; };
    auto blue = [](std::uint32_t p) { return (p & 0xff) > 200 && (p >> 16 & 0xff) < 60; };
    EXPECT_TRUE(red(image.pixel(16, 4))) << std::hex << image.pixel(16, 4);
    EXPECT_TRUE(blue(image.pixel(16, 60))) << std::hex << image.pixel(16, 60);
}

TEST_F(VideoReading, colourSurvivesDecodingWithBt709) {
    // 0x3366cc through 4:2:0 H.264 tagged BT.709, and an untagged HD file
    // that is taken as BT.709 too.
    for (bool tagged : {true, false}) {
        std::vector<std::string> args{"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"};
        // Made from RGB with the BT.709 matrix, so the file holds the colour exactly.
        std::string filter = "color=c=0x3366cc:s=1280x720:d=0.1,format=rgb24,"
                             "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
        if (tagged)
            args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"});
        auto file = make(tagged ? "709.mp4" : "sem-tag.mp4", {filter}, args);
        std::uint32_t p = VideoReader(file).frame(0).image.pixel(640, 360);
        EXPECT_NEAR(int(p >> 16 & 0xff), 0x33, 3) << tagged;
        EXPECT_NEAR(int(p >> 8 & 0xff), 0x66, 3) << tagged;
        EXPECT_NEAR(int(p & 0xff), 0xcc, 3) << tagged;
        EXPECT_EQ(p >> 24, 0xffu);
    }
}

TEST_F(VideoReading, fileWithoutVideoSaysSo) {
    auto file = make("som.m4a", {"sine=duration=0.5"}, {"-c:a", "aac"});
    try {
        VideoReader reader(file);
        FAIL() << "opened";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "som.m4a não tem vídeo");
    }
}

TEST_F(VideoReading, truncatedMovieEndsEarlyOrFailsWithASentence) {
    // Index in front (faststart), tail cut off: the frames that are there read.
    auto good = make("bom.mp4", {"testsrc2=size=320x240:rate=30:duration=3"},
                     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::path cut = folder_ / "cortado.mp4";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);
    VideoReader reader(cut);
    std::size_t count = 0;
    try {
        while (reader.next())
            ++count;
    } catch (const TovikError& e) {
        EXPECT_EQ(std::string(e.what()), "Não deu para ler o vídeo cortado.mp4");
    }
    EXPECT_GT(count, 10u);
    EXPECT_LT(count, 90u);
}

}  // namespace
}  // namespace tovik::media
