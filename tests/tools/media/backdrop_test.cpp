// Background replacement of a talking-head still (a photograph of a person
// in a slowly zooming video): the person's mask, its steadiness, and the
// rendered copy.
#include "cache_damage.h"
#include "compose/build.h"
#include "compose/renderer.h"
#include "document/tovik_error.h"
#include "platform/folders/atomic_file.h"
#include "platform/media/media_fixture.h"
#include "platform/media/video_reader.h"
#include "tools/backdrop.h"
#include "tools/person_mattes.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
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

Background colour(const char* hex) {
    Background b;
    b.kind = Background::Kind::color;
    b.color = hex;
    return b;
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
    const Background green = colour("#00FF00");
    const fs::path copy = processed(video, green, folder_ / "fundo");
    EXPECT_EQ(processed(video, green, folder_ / "fundo"), copy);  // found, not rendered again
    const Background blue = colour("#0000FF");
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

// Finding the person is the slow part: a second colour over the same part
// only blends, and the person is found again only for another part.
TEST_F(Backdrop, AnotherBackgroundOverTheSamePartReusesThePerson) {
    const fs::path video = portrait();
    const fs::path folder = folder_ / "fundo";
    const Background green = colour("#00FF00");
    const Background blue = colour("#0000FF");

    EXPECT_FALSE(separated(video, 0.2, 0.8, folder));
    const long before = separatedFrames();
    const Part first = processedPart(video, green, 0.2, 0.8, folder);
    const long once = separatedFrames() - before;
    EXPECT_GT(once, 10);
    EXPECT_TRUE(separated(video, 0.2, 0.8, folder));

    const Part second = processedPart(video, blue, 0.2, 0.8, folder);
    EXPECT_EQ(separatedFrames() - before, once);  // no frame segmented again
    EXPECT_NE(second.file, first.file);
    Background blur;
    processedPart(video, blur, 0.2, 0.8, folder);
    EXPECT_EQ(separatedFrames() - before, once);

    // The same person, another colour: the corners changed, the face did not.
    media::VideoReader greenCopy(first.file, {.upright = true}), blueCopy(second.file, {.upright = true});
    const Image g = greenCopy.frame(0.3).image, b = blueCopy.frame(0.3).image;
    EXPECT_GT((b.pixel(5, 5) & 0xff), 200u);  // blue
    EXPECT_LT((b.pixel(5, 5) >> 8) & 0xff, 60u);
    const int fx = int(0.42 * g.width()), fy = int(0.25 * g.height());
    EXPECT_NEAR(int((g.pixel(fx, fy) >> 16) & 0xff), int((b.pixel(fx, fy) >> 16) & 0xff), 6);

    // Another part is another separation; damaged kept masks are found again.
    processedPart(video, green, 0.0, 0.5, folder);
    const long twice = separatedFrames() - before;
    EXPECT_GT(twice, once);
    for (const auto& entry : fs::directory_iterator(folder / "pessoa")) std::ofstream(entry.path()) << "x";
    const Background red = colour("#FF0000");
    processedPart(video, red, 0.2, 0.8, folder);
    EXPECT_EQ(separatedFrames() - before, twice + once);
    // Grown to 4 GiB: found again, never read whole.
    for (const auto& entry : fs::directory_iterator(folder / "pessoa"))
        if (entry.path().extension() == ".mascaras") testing::damage(entry.path(), testing::Damage::grown);
    processedPart(video, colour("#FFFF00"), 0.2, 0.8, folder);
    EXPECT_EQ(separatedFrames() - before, twice + 2 * once);
}

// Mean difference of the colour channels of two pictures of one size.
double meanDifference(const Image& a, const Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int k = 0; k < 3; ++k) sum += std::abs(int(a.row(y)[4 * x + k]) - int(b.row(y)[4 * x + k]));
    return sum / (3.0 * a.width() * a.height());
}

// The files made, each one's record aside.
int filesIn(const fs::path& folder) {
    int n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        n += entry.is_regular_file() && entry.path().extension() != ".feito";
    return n;
}

// The background drawn over the video's own pictures as they play: the
// picture the copy had, at any scale and orientation, and another colour
// neither separates again nor writes a file.
TEST_F(Backdrop, ABlendedBackgroundDrawsTheCopysPictureWithoutACopy) {
    const fs::path video = portrait();
    const fs::path folder = folder_ / "fundo";
    const Background green = colour("#00FF00");
    const long before = separatedFrames();
    const auto blend = blended(video, green, 0.2, 0.8, folder);
    const long once = separatedFrames() - before;
    EXPECT_GT(once, 10);
    EXPECT_TRUE(separated(video, 0.2, 0.8, folder));
    EXPECT_EQ(filesIn(folder), 1);  // the masks alone
    EXPECT_EQ(blended(video, green, 0.2, 0.8, folder), blend);  // a build again: nothing changed

    const Part copy = processedPart(video, green, 0.2, 0.8, folder);
    EXPECT_EQ(separatedFrames() - before, once);
    media::VideoReader source(video, {}), made(copy.file, {.upright = true});
    media::VideoReader half(video, {.size = {256, 256}});
    // Times where the 25 fps source and the 30 fps copy show the same frame.
    for (double t : {0.31, 0.41, 0.61}) {
        const Image drawn = blend->treated(source.frame(t).image, t);
        const Image fromCopy = made.frame(t - copy.start).image;
        EXPECT_LT(meanDifference(drawn, fromCopy), 2.5) << t;
        EXPECT_GT((drawn.pixel(5, 5) >> 8) & 0xff, 200u) << t;  // green
        // The preview's smaller pictures get the same picture, smaller.
        const Image small = blend->treated(half.frame(t).image, t);
        EXPECT_LT(meanDifference(small, retouch::scaled(drawn, 256, 256, retouch::Scaling::area)), 4) << t;
    }

    // Another colour: no separation, no file, the same person.
    const int files = filesIn(folder);
    const Background blue = colour("#0000FF");
    const auto other = blended(video, blue, 0.2, 0.8, folder);
    EXPECT_EQ(separatedFrames() - before, once);
    EXPECT_EQ(filesIn(folder), files);
    const Image frame = source.frame(0.5).image;
    const Image g = blend->treated(frame, 0.5), b = other->treated(frame, 0.5);
    EXPECT_GT(b.pixel(5, 5) & 0xff, 200u);
    EXPECT_LT((b.pixel(5, 5) >> 8) & 0xff, 60u);
    const int fx = int(0.42 * g.width()), fy = int(0.25 * g.height());
    EXPECT_EQ(g.pixel(fx, fy), b.pixel(fx, fy));

    // A file stored on its side is drawn as it is decoded, turned: the
    // upright copy's picture.
    const fs::path turned = folder_ / "deitado.mp4";
    testing::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", video.string(), "-c", "copy",
                  "-metadata:s:v:0", "rotate=90", turned.string()});
    Background picture;
    picture.kind = Background::Kind::image;
    picture.image = Url::file(kPortrait.string());
    const auto sideways = blended(turned, picture, 0.2, 0.8, folder);
    const Part upright = processedPart(turned, picture, 0.2, 0.8, folder);
    media::VideoReader stored(turned, {}), madeUpright(upright.file, {.upright = true}),
        storedUpright(turned, {.upright = true});
    ASSERT_EQ(stored.frame(0.5).image.width(), 512);
    const Image drawnStored = sideways->treated(stored.frame(0.5).image, 0.5);
    // Turned upright by hand, a quarter turn clockwise or back.
    const int rotation = stored.track().rotation;
    ASSERT_TRUE(rotation == 90 || rotation == 270) << rotation;
    const int W = drawnStored.width(), H = drawnStored.height();
    Image drawnUpright(H, W);
    for (int y = 0; y < W; ++y)
        for (int x = 0; x < H; ++x) {
            const std::uint8_t* from = rotation == 90 ? drawnStored.row(H - 1 - x) + 4 * y : drawnStored.row(x) + 4 * (W - 1 - y);
            std::copy_n(from, 4, drawnUpright.row(y) + 4 * x);
        }
    EXPECT_LT(meanDifference(drawnUpright, madeUpright.frame(0.5 - upright.start).image), 2.5);
    EXPECT_GT(meanDifference(drawnUpright, storedUpright.frame(0.5).image), 5);  // the background changed
}

// A trim of the clips asks for a part inside the one kept: its masks are
// served from the kept file, which is neither written again nor joined by
// another; a part reaching past it finds only the frames it adds.
TEST_F(Backdrop, ATrimInsideTheKeptPartSeparatesNothingAndWritesNoMasks) {
    const fs::path video = portrait();  // 1.2 s
    const fs::path folder = folder_ / "fundo";
    const Background green = colour("#00FF00");
    const long before = separatedFrames();
    const auto whole = blended(video, green, 0.0, 1.0, folder);
    const long once = separatedFrames() - before;
    EXPECT_EQ(once, 30);
    ASSERT_EQ(filesIn(folder / "pessoa"), 1);
    fs::path masks;
    for (const auto& entry : fs::directory_iterator(folder / "pessoa"))
        if (entry.path().extension() == ".mascaras") masks = entry.path();
    const auto written = fs::last_write_time(masks);
    const std::string bytes = readWholeFile(masks);

    media::VideoReader source(video, {});
    const Image frame = source.frame(0.52).image;
    const std::pair<double, double> trims[] = {{0.2, 1.0}, {0.0, 0.7}, {0.3, 0.6}, {0.23, 0.94}};
    for (const auto& [from, to] : trims) {
        EXPECT_TRUE(separated(video, from, to, folder)) << from << "–" << to;
        separate(video, from, to, folder);
        const auto trimmed = blended(video, colour("#0000FF"), from, to, folder);
        EXPECT_EQ(separatedFrames() - before, once) << from << "–" << to;
        EXPECT_EQ(filesIn(folder / "pessoa"), 1);
        EXPECT_EQ(fs::last_write_time(masks), written);
        EXPECT_EQ(readWholeFile(masks), bytes);
        // The same person: the blue and the green agree wherever the person is.
        const Image g = whole->treated(frame, 0.52), b = trimmed->treated(frame, 0.52);
        const int fx = int(0.42 * g.width()), fy = int(0.25 * g.height());
        EXPECT_EQ(g.pixel(fx, fy), b.pixel(fx, fy));
        EXPECT_GT(b.pixel(5, 5) & 0xff, 200u);  // blue around
    }
    // A copy of a trimmed part draws from the kept masks too.
    processedPart(video, green, 0.3, 0.9, folder);
    EXPECT_EQ(separatedFrames() - before, once);
    EXPECT_EQ(readWholeFile(masks), bytes);

    // Past the kept part only the frames it adds are found, and kept with the rest.
    EXPECT_FALSE(separated(video, 0.5, 1.2, folder));
    separate(video, 0.5, 1.2, folder);
    EXPECT_EQ(separatedFrames() - before, once + 6);
    EXPECT_EQ(filesIn(folder / "pessoa"), 1);
    EXPECT_TRUE(separated(video, 0.0, 1.2, folder));
}

// The background as a project's build asks for it: a copy (as before) or
// the blend over the video's own pictures.
struct Backgrounds : Composer::UnprocessedVideo {
    Backgrounds(fs::path folder, bool copies) : folder(std::move(folder)), copies(copies) {}
    std::optional<Part> backdrop(const Url& video, const Background& background, double from, double to) override {
        if (copies) {
            const backdrop::Part part = processedPart(video.path(), background, from, to, folder);
            return Part{Url::file(part.file.string()), part.start, {}};
        }
        return Part{video, 0, blended(video.path(), background, from, to, folder)};
    }
    fs::path folder;
    bool copies;
};

// The export and the preview draw the blend where the copy was, through the
// one renderer.
TEST_F(Backdrop, TheExportAndThePreviewDrawTheBlendAsTheCopyWas) {
    Project p;
    p.source = Url::file(portrait().string());
    Clip clip;
    clip.start = 0.2, clip.end = 0.9;
    p.clips = {clip};
    const Background green = colour("#00FF00");
    p.background = green;
    auto built = [&](bool copies) {
        Composer::Services services = Composer::Services::standard();
        services.processing = std::make_shared<Backgrounds>(folder_ / "fundo", copies);
        return Composer::build(p, services);
    };
    const Composer::Built blended = built(false), copied = built(true);
    Composer::ReaderFrames fromBlend(blended.composition), fromCopy(copied.composition),
        preview(blended.composition, 0.5);
    for (double t : {0.11, 0.41}) {  // frames the 25 fps source and the 30 fps copy share
        const Image exported = Composer::renderFrame(blended, Composer::ticks(t), fromBlend);
        const Image before = Composer::renderFrame(copied, Composer::ticks(t), fromCopy);
        EXPECT_LT(meanDifference(exported, before), 2.5) << t;
        const Image shown = Composer::renderFrame(blended, Composer::ticks(t), preview, 0.5);
        EXPECT_LT(meanDifference(shown, retouch::scaled(exported, shown.width(), shown.height(),
                                                        retouch::Scaling::area)),
                  4)
            << t;
    }
}

TEST(PersonMattes, KeptMasksReadBackAsTheyWereAndDamagedOnesDoNot) {
    PersonMattes mattes;
    retouch::GreyPlane mask(7, 5);
    for (std::size_t i = 0; i < mask.bytes.size(); ++i) mask.bytes[i] = std::uint8_t(i % 3 ? 255 : i * 9);
    retouch::GreyPlane wide(300, 300, 255);  // runs longer than one run's length
    mattes.frames = {{0.0, mask}, {1.0 / 30, std::nullopt}, {2.0 / 30, wide}};
    mattes.spans = {{0, 1}, {40, 52}};
    const std::string bytes = encodedMattes(mattes);
    const auto back = decodedMattes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->spans, mattes.spans);
    ASSERT_EQ(back->frames.size(), 3u);
    EXPECT_EQ(back->frames[0].mask->bytes, mask.bytes);
    EXPECT_EQ(back->frames[0].mask->width, 7);
    EXPECT_FALSE(back->frames[1].mask);
    EXPECT_EQ(back->frames[2].time, 2.0 / 30);
    EXPECT_EQ(back->frames[2].mask->bytes, wide.bytes);
    EXPECT_FALSE(decodedMattes(bytes.substr(0, bytes.size() - 1)));
    EXPECT_FALSE(decodedMattes(bytes + "x"));
    EXPECT_FALSE(decodedMattes(""));
}

TEST(PersonMattes, KeptSpansServeWhatTheyCoverAndJoinWhatIsAdded) {
    using Spans = std::vector<std::pair<long, long>>;
    const Spans kept{{9, 199}, {250, 300}};
    const struct {
        long a, b;
        Spans missing;
    } cases[] = {
        {11, 195, {}},                       // a trim at both ends
        {9, 199, {}},
        {5, 199, {{5, 9}}},                  // reaching before
        {150, 260, {{199, 250}}},            // across the gap
        {0, 400, {{0, 9}, {199, 250}, {300, 400}}},
        {210, 240, {{210, 240}}},
    };
    for (const auto& c : cases) EXPECT_EQ(uncovered(kept, c.a, c.b), c.missing) << c.a << "–" << c.b;

    PersonMattes mattes;
    mattes.spans = kept;
    for (long i : {3, 4}) mattes.frames.push_back({i / 30.0, std::nullopt});
    merge(mattes, {{2 / 30.0, std::nullopt}, {4 / 30.0, GreyPlane(2, 2)}, {5 / 30.0, std::nullopt}}, 199, 250);
    EXPECT_EQ(mattes.spans, (Spans{{9, 300}}));
    ASSERT_EQ(mattes.frames.size(), 4u);
    EXPECT_FALSE(mattes.frames[2].mask);  // the kept frame stays
    EXPECT_EQ(slice(mattes, 1, 2).frames.size(), 3u);  // 3/30 to 5/30 lie in [0.1, 0.2)
}

}  // namespace
}  // namespace tovik::tools::backdrop
