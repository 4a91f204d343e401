// Background replacement of a talking-head still (a photograph of a person
// in a slowly zooming video): the person's mask, its steadiness, and the
// rendered copy.
#include "document/tovik_error.h"
#include "platform/media/media_fixture.h"
#include "platform/media/video_reader.h"
#include "tools/backdrop.h"

#include <cstdlib>
#include <vector>

namespace tovik::tools::backdrop {
namespace {

namespace fs = std::filesystem;
using retouch::GreyPlane;

const fs::path kPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

double intersectionOverUnion(const GreyPlane& a, const GreyPlane& b) {
    long both = 0, either = 0;
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        both += a.bytes[i] && b.bytes[i];
        either += a.bytes[i] || b.bytes[i];
    }
    return either ? double(both) / double(either) : 1;
}

// The mask's value at a point given in fractions of the frame.
bool personAt(const GreyPlane& mask, double fx, double fy) {
    return mask.at(int(fx * (mask.width - 1)), int(fy * (mask.height - 1))) != 0;
}

class Backdrop : public testing::MediaFolder {
protected:
    fs::path portrait() {
        const fs::path out = folder_ / "retrato.mp4";
        testing::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-i",
                      kPortrait.string(), "-vf", "zoompan=z='1+0.0015*on':d=1:s=512x512:fps=25", "-frames:v", "30",
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out.string()});
        return out;
    }
    void SetUp() override {
        if (!fs::exists(kPortrait)) GTEST_SKIP() << "python3-skimage is not installed";
        MediaFolder::SetUp();
    }
};

TEST_F(Backdrop, TheFaceStaysInsideTheMaskAndTheMasksHoldStill) {
    media::VideoReader reader(portrait(), {.upright = true});
    auto segmenter = classicalSegmenter();
    std::vector<GreyPlane> masks;
    while (auto frame = reader.next()) {
        auto mask = segmenter->next(frame->image);
        ASSERT_TRUE(mask) << "frame " << masks.size();
        masks.push_back(*mask);
    }
    ASSERT_GE(masks.size(), 20u);
    for (const GreyPlane& mask : masks) {
        EXPECT_TRUE(personAt(mask, 0.42, 0.25));  // the face
        EXPECT_FALSE(personAt(mask, 0.02, 0.02));
        EXPECT_FALSE(personAt(mask, 0.98, 0.02));
    }
    double worst = 1;
    for (std::size_t i = 1; i < masks.size(); ++i) {
        const double overlap = intersectionOverUnion(masks[i - 1], masks[i]);
        if (overlap < 0.97) std::printf("frame %zu: overlap %.3f\n", i, overlap);
        worst = std::min(worst, overlap);
    }
    std::printf("lowest overlap of consecutive masks: %.3f\n", worst);
    EXPECT_GE(worst, 0.95);
}

TEST_F(Backdrop, AColourBackgroundReplacesTheCornersAndKeepsTheFace) {
    const fs::path video = portrait();
    Background green;
    green.kind = Background::Kind::color;
    green.color = "#00FF00";
    const fs::path copy = processed(video, green, folder_ / "fundo");
    EXPECT_EQ(processed(video, green, folder_ / "fundo"), copy);  // found, not rendered again
    Background blue = green;
    blue.color = "#0000FF";
    EXPECT_NE(copyName(video, blue), copyName(video, green));
    // A copy cut by a configured person model is another copy.
    ::setenv("MERVEX_PERSON_MODEL", (folder_ / "pessoas.onnx").c_str(), 1);
    const std::string withModel = copyName(video, green);
    ::unsetenv("MERVEX_PERSON_MODEL");
    EXPECT_NE(withModel, copyName(video, green));

    media::VideoReader original(video, {.upright = true}), replaced(copy, {.upright = true});
    const Image before = original.frame(0.5).image, after = replaced.frame(0.5).image;
    const std::uint32_t corner = after.pixel(5, 5);
    EXPECT_GT((corner >> 8) & 0xff, 200u);  // green
    EXPECT_LT((corner >> 16) & 0xff, 60u);
    const int fx = int(0.42 * after.width()), fy = int(0.25 * after.height());
    EXPECT_NEAR(int((after.pixel(fx, fy) >> 16) & 0xff), int((before.pixel(fx, fy) >> 16) & 0xff), 20);

    EXPECT_THROW(processed(folder_ / "nada.mp4", green, folder_ / "fundo"), TovikError);
}

}  // namespace
}  // namespace tovik::tools::backdrop
