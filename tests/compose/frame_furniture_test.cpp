/*
 * Checks the layers drawn around the picture: transition flashes, fades, the progress bar, end
 * screens, the handle label and the logo. Each test builds a project from short clips, turns it
 * into a layer tree with overlay, and reads the layers' resting values or their state at a given
 * second through at. The order of the root's sublayers is the drawing order, and the tests rely on
 * it when they pick layers by index. The last test goes through build and renderFrame instead and
 * looks at finished pixels.
 */
#include "compose/frame_furniture.h"

#include "compose/compose_fixture.h"
#include "compose/overlay_tree.h"
#include "compose/renderer.h"
#include "overlay_fixture.h"
#include "platform/media/picture_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace tovik::overlay_test {
namespace {

namespace fs = std::filesystem;

// Start and end are source times. On the timeline the clips follow one another, so part(5, 7)
// after a 2 s clip plays from 2 to 4.
Clip part(double start, double end, std::optional<Transition> t = std::nullopt, bool card = false) {
    Clip c;
    c.start = start, c.end = end, c.transition = t;
    if (card) c.card = true;
    return c;
}

Project clips(std::vector<Clip> list) {
    Project p = talk();
    p.clips = std::move(list);
    return p;
}

// Every text shown below `l`, bottom first.
void texts(const Layer& l, std::vector<std::string>& out) {
    // A layer comes before its own sublayers and siblings keep their order, so the list follows
    // the drawing order.
    for (const Layer& child : l.sublayers) {
        if (text(child)) out.push_back(shown(child));
        texts(child, out);
    }
}
std::vector<std::string> texts(const Layer& l) {
    std::vector<std::string> out;
    texts(l, out);
    return out;
}

// The first layer below `l` that shows text.
const Layer* furnitureText(const Layer& l) {
    // Searches depth first and returns a pointer into the tree, so the root must stay alive while
    // the result is used. Null means that there is no text below.
    for (const Layer& child : l.sublayers) {
        if (text(child)) return &child;
        if (const Layer* inner = furnitureText(child)) return inner;
    }
    return nullptr;
}

// The frame's horizontal extent of a layer that is a direct sublayer of the root at `t`.
std::pair<double, double> extent(const Layer& l, double t) {
    // The position is taken as the layer's centre and the scale as acting about it. No parent
    // transform is applied, which is why this holds only for direct sublayers of the root.
    Layer::State s = l.at(t);
    double centre = s.positionX + s.translationX, half = s.scaleX * l.size.width / 2;
    return {centre - half, centre + half};
}

TEST(TransitionFlashes, eachFlashingTransitionGetsOneTimedFullFrameLayer) {
    struct Case {
        Transition t;
        double cut, begin, duration, peakAt, peak;
        bool gradient;
    };
    // A flash starts 0.05 s before the cut and peaks on it. A fade is centred on the cut, from
    // 1.75 to 2.25. The light leak starts 0.2 s early and peaks 35 % of the way through its 0.55
    // s, at about 1.9925.
    for (Case c : {Case{Transition::flash, 2, 1.95, 0.25, 2.0, 0.85, false},
                   Case{Transition::flash, 0, 0, 0.25, 0.05, 0.85, false},  // the first clip flashes from 0
                   Case{Transition::fade, 2, 1.75, 0.5, 2.0, 1, false},
                   Case{Transition::light, 2, 1.8, 0.55, 1.8 + 0.35 * 0.55, 0.95, true}}) {
        Project p = c.cut > 0 ? clips({part(0, 2), part(5, 7, c.t)}) : clips({part(0, 2, c.t)});
        Layer root = overlay(p).root;
        ASSERT_EQ(root.sublayers.size(), 1u) << int(c.t);
        const Layer& f = root.sublayers[0];
        EXPECT_EQ(f.frame(), (Rect{0, 0, 1080, 1920}));
        // The resting opacity is zero, so the layer is invisible outside its animation. Otherwise
        // it would cover the whole video.
        EXPECT_EQ(f.opacity, 0);
        ASSERT_EQ(f.animations.size(), 1u);
        const Animation& a = f.animations[0];
        EXPECT_TRUE(a.key.empty());
        EXPECT_EQ(a.begin, beginTime(c.begin)) << int(c.t);
        EXPECT_NEAR(a.duration, c.duration, 1e-12);
        EXPECT_NEAR(f.at(c.peakAt).opacity, c.peak, 1e-9) << int(c.t);
        EXPECT_EQ(f.at(c.begin + c.duration + 0.01).opacity, 0);
        // The layer is filled by either a gradient or a plain background, never both.
        EXPECT_EQ(dynamic_cast<const GradientContents*>(f.contents.get()) != nullptr, c.gradient);
        EXPECT_EQ(f.background.has_value(), !c.gradient);
    }
    // These transitions draw nothing over the picture, so the tree stays empty.
    for (Transition t : {Transition::zoom, Transition::slide, Transition::dissolve})
        EXPECT_TRUE(overlay(clips({part(0, 2), part(5, 7, t)})).empty()) << int(t);
}

TEST(TransitionFlashes, theLightLeakGlowsFromTheTopLeftCornerAndFadesOut) {
    GradientContents g({100, 50}, {{1, 0.55, 0.15, 0.95}, {1, 0.85, 0.6, 0.7}, {0, 0, 0, 0}});
    Image i = g.image(1);
    ASSERT_EQ(i.width(), 100);
    ASSERT_EQ(i.height(), 50);
    // Alpha is the top byte. The first colour's 0.95 is about 242, which leaves some room for the
    // corner pixel already lying a little way into the gradient.
    EXPECT_GT(i.pixel(0, 0) >> 24, 230u);
    EXPECT_EQ((i.pixel(0, 0) >> 16) & 0xFF, i.pixel(0, 0) >> 24);  // red full, premultiplied
    EXPECT_LT(i.pixel(99, 49) >> 24, 5u);
    EXPECT_NEAR(double(i.pixel(49, 25) >> 24), 0.7 * 255, 4);  // the middle colour on the diagonal
}

TEST(FrameFurniture, fadesOnlyOnVideosLongerThanOneSecond) {
    // Exactly one second is still too short, so the limit itself is excluded.
    for (double length : {0.9, 1.0}) {
        Project p = clips({part(0, length)});
        p.fades = true;
        EXPECT_TRUE(overlay(p).empty()) << length;
    }
    Project p = clips({part(0, 4)});
    p.fades = true;
    Layer root = overlay(p).root;
    ASSERT_EQ(root.sublayers.size(), 1u);
    const Layer& black = root.sublayers[0];
    EXPECT_EQ(black.at(0).opacity, 1);
    // The way in is half done after 0.125 s, the way out 0.15 s before the end, so the two are not
    // mirror images.
    EXPECT_NEAR(black.at(0.125).opacity, 0.5, 1e-9);
    EXPECT_NEAR(black.at(2).opacity, 0, 1e-9);
    EXPECT_NEAR(black.at(3.85).opacity, 0.5, 1e-9);
}

TEST(FrameFurniture, theProgressBarGrowsFromTheLeftAlongTheTopWhateverTheFormat) {
    for (Format f : {Format::vertical, Format::horizontal}) {
        Project p = clips({part(0, 4)});
        p.progressBar = true;
        p.format = f;
        Layer root = overlay(p).root;
        ASSERT_EQ(root.sublayers.size(), 1u);
        const Layer& bar = root.sublayers[0];
        const double W = root.size.width, H = root.size.height;
        // Layer coordinates count upward from the bottom, so a bar 12 high along the top edge
        // starts at H - 12.
        EXPECT_EQ(bar.frame(), (Rect{0, H - 12, W, 12}));
        EXPECT_EQ(bar.background, draw::Color::fromHex(p.style().color));
        // The left edge must stay at zero as the bar widens: a quarter of the way through, a 1080
        // wide frame shows it from 0 to 270. Scaling about the centre alone would move both edges,
        // so the layer has to travel as well.
        for (double t : {0.0, 1.0, 2.0, 3.9}) {
            auto [left, right] = extent(bar, t);
            EXPECT_NEAR(left, 0, 1e-6) << t;
            EXPECT_NEAR(right, W * std::min(t / 4, 1.0), 1e-6) << t;
        }
        // Outside the animation the model is all but nothing, not a full bar.
        EXPECT_LT(extent(bar, 4).second, 1);
    }
}

TEST(FrameFurniture, endScreensAndTheHandleLabel) {
    // On the timeline: speech 0 to 4, card 4 to 6, speech 6 to 10, card 10 to 11.
    Project p = clips({part(0, 4), part(10, 12, std::nullopt, true), part(4, 8), part(12, 13, std::nullopt, true)});
    p.handle = "ana", p.showHandle = true;
    Layer root = overlay(p).root;
    // Per card: dim, title, follow line; then the label's wrapper.
    EXPECT_EQ(texts(root), (std::vector<std::string>{"@ana", "Siga para mais", "@ana", "Siga para mais", "@ana"}));
    // Two cards with three layers each, then the label at index 6.
    ASSERT_EQ(root.sublayers.size(), 7u);
    const Layer& dim = root.sublayers[0];
    EXPECT_EQ(dim.background, draw::Color::black(0.6));
    // The dim layer shows from the card's start up to, but not including, its end.
    EXPECT_EQ(dim.at(3.9).opacity, 0);
    EXPECT_EQ(dim.at(4).opacity, 1);
    EXPECT_EQ(dim.at(6).opacity, 0);
    const Layer& label = root.sublayers[6];
    EXPECT_EQ(label.opacity, 0.7);
    // The label ends at D minus both end cards, wherever they stand: 11 − 3 = 8.
    const Layer* words = furnitureText(label);
    ASSERT_TRUE(words);
    EXPECT_GT(words->at(7.9).opacity, 0);
    EXPECT_EQ(words->at(8).opacity, 0);

    // A handle that already has its @ does not get a second one.
    p.handle = "@ana";
    EXPECT_EQ(texts(overlay(p).root).back(), "@ana");
    for (std::optional<std::string> none : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        p.handle = none;
        // Without a handle each card shows only the thanks as its title. The follow line goes, and
        // so does the label, although showHandle is still set.
        EXPECT_EQ(texts(overlay(p).root), (std::vector<std::string>{"Obrigado por assistir", "Obrigado por assistir"}));
    }
}

// The process id in the folder name keeps test programs that run at the same time apart. The
// folder is removed after each test, so a Url from picture is good only within that test. The file
// name is fixed, so a second call replaces the first picture.
struct Logo : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("furniture-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    Url picture(int w, int h) {
        Image i(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Bytes are stored blue, green, red, alpha.
                std::uint8_t* px = i.row(y) + x * 4;
                px[0] = 255, px[1] = 0, px[2] = 0, px[3] = 255;  // blue
            }
        fs::path file = dir / "logo.png";
        media::writePicture(i, file);
        return Url::file(file.string());
    }
};

TEST_F(Logo, theCornerLogoKeepsItsAspectAndTheEndScreenPopsIt) {
    Project p = clips({part(0, 4), part(5, 7, std::nullopt, true)});
    p.logo = picture(200, 100);
    Layer root = overlay(p).root;
    // Dim, logo, title; then the corner logo.
    ASSERT_EQ(root.sublayers.size(), 4u);
    const Layer& pop = root.sublayers[1];
    // The picture is twice as wide as it is high, so a width of 0.36 of the frame gives a height
    // of 0.18 of the same width: 388.8 by 194.4.
    EXPECT_NEAR(pop.size.width, 0.36 * 1080, 1e-9);
    EXPECT_NEAR(pop.size.height, 0.18 * 1080, 1e-9);
    EXPECT_NEAR(pop.position.y, 0.6 * 1920, 1e-9);
    EXPECT_NEAR(pop.at(4).scaleX, 0.8, 1e-9);
    const Layer& corner = root.sublayers[3];
    const double L = 0.18 * 1080, m = 0.04 * 1080;
    // The margin is 4 % of the width on both sides, 43.2. As y counts upward, the top right corner
    // means x = 842.4 and y = 1779.6 for a logo of 194.4 by 97.2.
    Rect want{1080 - L - m, 1920 - L / 2 - m, L, L / 2};
    EXPECT_NEAR(corner.frame().x, want.x, 1e-9);
    EXPECT_NEAR(corner.frame().y, want.y, 1e-9);
    EXPECT_NEAR(corner.frame().height, want.height, 1e-9);
    EXPECT_EQ(corner.opacity, 0.9);
    EXPECT_TRUE(corner.animations.empty());

    // A logo that does not load leaves out both pictures and nothing else.
    p.logo = Url::file((dir / "nada.png").string());
    // The dim layer and the title remain.
    EXPECT_EQ(overlay(p).root.sublayers.size(), 2u);
}

TEST_F(Logo, aRenderedFrameShowsTheFlashTheLogoAndTheBar) {
    compose_test::Media media;
    media.add("fala.mp4", compose_test::movie(60, {108, 192}));
    // The second clip begins at 2 on the timeline, which is where the flash peaks.
    Project p = compose_test::project({compose_test::clip(0, 2), compose_test::clip(5, 7)});
    p.clips[1].transition = Transition::flash;
    p.logo = picture(200, 100);
    p.progressBar = true;
    Built b = build(p, media.services());
    Image red(108, 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 108; ++x) {
            std::uint8_t* px = red.row(y) + x * 4;
            px[0] = 0, px[1] = 0, px[2] = 255, px[3] = 255;
        }
    // At the flash's peak the red picture is 85 % white.
    Image frame = renderFrame(b, ticks(2), drawsAt(b, ticks(2)), {red});
    std::uint32_t peak = frame.pixel(540, 960);
    EXPECT_EQ(peak >> 16 & 0xFF, 255u);
    // Red is full in both colours, so green shows the mix: 85 % white over red is about 217.
    EXPECT_NEAR(double(peak >> 8 & 0xFF), 0.85 * 255, 2);
    // The corner logo (blue at 90 %) and the bar a third of the way along the top.
    EXPECT_GT(frame.pixel(1080 - 43 - 97, 43 + 48) & 0xFF, 200u);
    // The flash ended at 2.2, so the picture is plain again. The bar is at three quarters, 810
    // pixels, so column 1000 is beyond it and column 100 within it.
    Image later = renderFrame(b, ticks(3), drawsAt(b, ticks(3)), {red});
    EXPECT_EQ(later.pixel(540, 960), 0xFFFF0000u);
    EXPECT_EQ(later.pixel(1000, 6), 0xFFFF0000u);  // past the bar's end: the picture
    EXPECT_NE(later.pixel(100, 6), 0xFFFF0000u);   // the bar
}

}  // namespace
}  // namespace tovik::overlay_test
