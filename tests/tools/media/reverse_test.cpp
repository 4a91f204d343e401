// Reversed copies over lavfi clips: frame order, reuse, and refusals.
#include "cache_damage.h"
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/media_fixture.h"
#include "platform/media/video_reader.h"
#include "tools/reverse.h"

#include <cmath>

namespace tovik::tools {
namespace {

namespace fs = std::filesystem;

// Peak signal-to-noise ratio of the luma of two same-size pictures, in dB
// (the colour planes are subsampled twice on the way, the luma is not).
double psnr(const Image& a, const Image& b) {
    double sum = 0;
    long n = 0;
    // Rec. 709 weights on pixels stored blue first, so `p[2]` is red. Alpha plays no part.
    auto luma = [](const std::uint8_t* p) { return 0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0]; };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const double d = luma(a.row(y) + 4 * x) - luma(b.row(y) + 4 * x);
            sum += d * d, ++n;
        }
    const double mse = sum / double(n);
    // Identical pictures would divide by zero, so they score a fixed 99. For scale, the 35 dB
    // asked for below is a mean squared error of about 20.6, or some 4.5 levels of 255.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class Reverse : public testing::MediaFolder {
protected:
    // The test pattern changes from frame to frame, which lets a picture identify its place in the
    // clip. The clip has 150 frames over 5 s, and the ranges below rely on that length.
    fs::path counter() {
        return make("contador.mp4", {"testsrc2=size=320x240:rate=30:duration=5"},
                    {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p"});
    }
};

TEST_F(Reverse, TwoSecondsPlayBackwardsAndAreReused) {
    const fs::path source = counter();
    const fs::path cache = folder_ / "reverso";
    int reports = 0;
    const fs::path copy = reverse(source, 1.0, 3.0, cache, [&](double) { ++reports; });
    EXPECT_EQ(reports, 4);  // four half-second windows
    const media::Asset asset = media::probe(copy);
    ASSERT_TRUE(asset.video);
    EXPECT_FALSE(asset.audio);
    EXPECT_NEAR(asset.video->duration, 2.0, 0.05);

    media::VideoReader reversed(copy);
    media::VideoReader original(source);
    int frames = 0;
    std::optional<Image> first;
    while (auto f = reversed.next()) {
        if (!first) first = f->image.clone();
        ++frames;
    }
    // Two seconds at 30 fps; one frame of slack covers rounding at the ends of the range.
    EXPECT_NEAR(frames, 60, 1);
    // The first frame is the range's last source frame (at 3 − 1/30 s).
    const Image last = original.frame(3.0 - 1.0 / 30).image.clone();
    EXPECT_GT(psnr(*first, last), 35);
    const Image before = original.frame(3.0 - 3.0 / 30).image.clone();
    // A high score alone could come from any similar frame. The frame two places earlier must
    // match worse, which pins down the order.
    EXPECT_LT(psnr(*first, before), psnr(*first, last));

    const auto written = fs::last_write_time(copy);
    reports = 0;
    // Same path, no progress report and an unchanged write time together show that the copy was
    // reused, not rebuilt in place.
    EXPECT_EQ(reverse(source, 1.0, 3.0, cache, [&](double) { ++reports; }), copy);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(fs::last_write_time(copy), written);
}

TEST_F(Reverse, RefusesSoundOnlyEmptyRangesAndRangesPastTheEnd) {
    const fs::path sound = make("som.m4a", {"sine=frequency=440:duration=2"}, {"-c:a", "aac"});
    try {
        reverse(sound, 0, 1, folder_ / "c");
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O trecho não tem imagem");
    }
    const fs::path video = counter();
    // The first range is 0.3 ms long, about a hundredth of a frame; the second lies wholly past
    // the 5 s clip.
    for (auto [from, to] : {std::pair{2.0, 2.0003}, std::pair{8.0, 9.0}}) {
        try {
            reverse(video, from, to, folder_ / "c");
            FAIL();
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "Não deu para inverter: sem quadros");
        }
    }
    std::error_code error;
    // With an error code, `is_empty` returns false for a folder that doesn't exist, so this also
    // requires that the folder was created.
    EXPECT_TRUE(fs::is_empty(folder_ / "c", error));  // no copy with holes left behind
}

TEST_F(Reverse, NamesShortenedAndKeyedOnTheFileItself) {
    const fs::path video = counter();
    const fs::path name = reversedName(video, 1.5, 4.25, folder_);
    EXPECT_EQ(name.filename().string().rfind("contador (reverso ", 0), 0u);
    EXPECT_EQ(name.filename().string().size(), std::string("contador (reverso 12345678).mov").size());
    // Touching the file changes the key.
    fs::last_write_time(video, fs::last_write_time(video) + std::chrono::seconds(5));
    // The path and range are the same as before, so only the new modification time can change the
    // name.
    EXPECT_NE(reversedName(video, 1.5, 4.25, folder_), name);
    std::string longName;
    // Each é takes two bytes in UTF-8, so the stem is 240 bytes; the 23-byte suffix would make
    // 263, over the 255 allowed for a file name. The source doesn't exist here, and naming must
    // still work.
    for (int i = 0; i < 120; ++i) longName += "é";
    EXPECT_LE(reversedName(folder_ / (longName + ".mp4"), 0, 1, folder_).filename().string().size(), 255u);
}

}  // namespace
}  // namespace tovik::tools

namespace tovik::tools {
namespace {

TEST_F(Reverse, AClearedOrDamagedCacheIsMadeAgainWithoutChangingTheProject) {
    const fs::path source = counter();
    const fs::path cache = folder_ / "reverso";
    const fs::path copy = reverse(source, 1.0, 2.0, cache);
    Project p;
    p.source = Url::file(source.string());
    Clip c;
    c.start = 0, c.end = 1;
    c.file = Url::file(copy.string());
    Reverso r;
    // The two ranges use different clocks: 1–2 s is the part of the source that was reversed,
    // while the clip's 0–1 s counts within the copy.
    r.start = 1, r.end = 2;
    c.reverso = r;
    p.clips = {c};
    const Project before = p;
    EXPECT_EQ(restoreReversed(p, cache), 0);  // present: nothing to do
    const double length = media::probe(copy).duration;
    fs::remove_all(cache);
    // The return value counts the copies made again. The whole folder is gone, so it has to be
    // recreated too, with the copy at the path the clip already holds.
    EXPECT_EQ(restoreReversed(p, cache), 1);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(p, before);
    for (testing::Damage d : testing::kDamages) {
        SCOPED_TRACE(testing::nameOf(d));
        testing::damage(copy, d);
        // A damaged file still exists, so checking for presence alone would return 0 here.
        EXPECT_EQ(restoreReversed(p, cache), 1);
        EXPECT_NEAR(media::probe(copy).duration, length, 1e-6);
        EXPECT_EQ(p, before);
    }
}

}  // namespace
}  // namespace tovik::tools
