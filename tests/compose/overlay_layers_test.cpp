// Picture, shape and card layers: the worked numbers of their geometry, where
// they land in a rendered frame, and the inputs they refuse.
#include "compose/built.h"
#include "compose/card_layer.h"
#include "compose/layer_render.h"
#include "compose/overlay_tree.h"
#include "compose/picture_layer.h"
#include "compose/renderer.h"
#include "compose/services.h"
#include "compose/shape_layer.h"
#include "compose/framing.h"
#include "compose/time_base.h"
#include "document/tovik_error.h"
#include "overlay_fixture.h"
#include "platform/media/picture_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <unistd.h>

namespace tovik::overlay_test::layers {
namespace {

namespace fs = std::filesystem;

Overlay timed(Overlay::Kind kind, double start, double duration) {
    Overlay o;
    o.kind = kind, o.sourceStart = start, o.duration = duration;
    return o;
}

// Holds just a size and an overlay tree, so frames rendered from it have no video under the
// overlays and the background checks can expect black.
Built built(const Project& p) {
    Built b;
    b.size = p.size();
    b.overlay = overlay(p);
    return b;
}

// Takes seconds and rebuilds the overlay tree on each call, so a change to the project or to a
// picture file between two calls reaches the second frame.
Image frameAt(const Project& p, double t) { return renderFrame(built(p), ticks(t), {}, {}); }

struct Rgb {
    int r, g, b;
};
// The pixel is read as 0xAARRGGBB and its alpha dropped: 0xFFFF0000 gives {255, 0, 0}.
Rgb rgb(const Image& image, int x, int y) {
    const std::uint32_t v = image.pixel(x, y);
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
}
// The limits leave room for blended edges around #FFD400, which is (255, 212, 0). At 80 % over
// black that colour is about (204, 170, 0), which fails here on green, so a card's border does not
// pass for a full-strength line.
bool isYellow(Rgb c) { return c.r > 200 && c.g > 170 && c.b < 60; }
// The accent at 80 % over black.
bool isDimYellow(Rgb c) { return c.r > 150 && c.g > 120 && c.b < 60; }
bool isRed(Rgb c) { return c.r > 200 && c.g < 40 && c.b < 40; }
bool isBlack(Rgb c) { return c.r < 20 && c.g < 20 && c.b < 20; }
// How many pixels of the box (top-left x, y, size w × h, canvas pixels) pass `test`.
template <class Test>
int count(const Image& image, int x, int y, int w, int h, Test test) {
    int n = 0;
    // The box is half-open: x = 54 with w = 4 looks at columns 54 to 57.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += test(rgb(image, i, j)) ? 1 : 0;
    return n;
}

// The process id keeps test runs going on at the same time out of each other's files. Tests of one
// process share the folder, so they use different file names, and "sumiu.png" must not be created
// by any of them.
fs::path scratch() {
    fs::path dir = fs::temp_directory_path() / ("mervex-layers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// A picture file of one colour, made here.
fs::path solidPicture(const std::string& name, int w, int h, std::uint32_t argb) {
    Image image(w, h);
    // Copies the four bytes of each ARGB value into the row, which avoids treating the byte row as
    // an array of integers.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memcpy(image.row(y) + 4 * x, &argb, 4);
    fs::path file = scratch() / name;
    // Writing a name again replaces the file, which the test of a picture changed on disk relies
    // on.
    media::writePicture(image, file);
    return file;
}

double length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// ---- shapes

TEST(ShapeLines, theArrowAndUnderlineKeepTheirWorkedLengths) {
    const Point c{540, 960};
    auto arrow = shapeLines(ShapeKind::arrow, c, 1080, 1, 0);
    ASSERT_EQ(arrow.size(), 3u);
    // The given point is the arrow's tip; the shaft starts 0.22 × 1080 to its left and 0.16 × 1080
    // below it.
    EXPECT_NEAR(c.x - arrow[0][0].x, 237.6, 1e-9);
    EXPECT_NEAR(c.y - arrow[0][0].y, 172.8, 1e-9);  // below the tip: layer space has y up
    EXPECT_EQ(arrow[0][1], c);
    for (int i : {1, 2}) {
        EXPECT_EQ(arrow[i][0], c);
        EXPECT_NEAR(length(arrow[i][0], arrow[i][1]), 64.8, 1e-9);
    }
    // The head strokes lie on either side of the shaft, 0.45 rad off it.
    const double shaft = std::atan2(c.y - arrow[0][0].y, c.x - arrow[0][0].x);
    // Angles are taken from the far end of each stroke towards the tip, the same way as the
    // shaft's. The shaft is at about 0.63 rad, so the strokes come to about 0.18 and 1.08, and no
    // angle wraps round.
    const double a1 = std::atan2(c.y - arrow[1][1].y, c.x - arrow[1][1].x);
    const double a2 = std::atan2(c.y - arrow[2][1].y, c.x - arrow[2][1].x);
    EXPECT_NEAR(a1, shaft - 0.45, 1e-9);
    EXPECT_NEAR(a2, shaft + 0.45, 1e-9);

    auto underline = shapeLines(ShapeKind::underline, c, 1080, 2, 0);
    ASSERT_EQ(underline.size(), 1u);
    // 540 at size 1, doubled by size 2.
    EXPECT_NEAR(length(underline[0][0], underline[0][1]), 1080, 1e-9);

    // An unset shape is a circle twice as wide as high.
    auto circle = shapeLines(std::nullopt, c, 1080, 1, 0);
    ASSERT_EQ(circle.size(), 1u);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (Point p : circle[0]) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    EXPECT_NEAR(maxX - minX, 432, 1e-6);
    // Looser than the width check, because the outline is a list of points and its highest one
    // need not fall exactly on the top of the curve.
    EXPECT_NEAR(maxY - minY, 216, 0.1);
    EXPECT_NEAR((minX + maxX) / 2, 540, 1e-6);

    // 90 degrees turns clockwise on screen: the right end of an underline goes down (y up).
    auto turned = shapeLines(ShapeKind::underline, c, 1080, 1, 90);
    // The right end starts at (810, 960) and swings round the centre to (540, 690).
    EXPECT_NEAR(turned[0][1].x, 540, 1e-9);
    EXPECT_NEAR(turned[0][1].y, 960 - 270, 1e-9);
}

Overlay underline(double start, double duration) {
    Overlay o = timed(Overlay::Kind::shape, start, duration);
    o.shape = ShapeKind::underline;
    o.x = 0.5, o.y = 0.5;
    return o;
}

TEST(ShapeLayers, anUnderlineDrawsItselfOnInTheAccentAndIs14Thick) {
    Project p = talk();
    p.overlays = {underline(2, 3)};
    // Half-way through the draw-on only the left half is drawn.
    Image half = frameAt(p, 2.225);
    EXPECT_TRUE(isYellow(rgb(half, 540 - 200, 960)));
    EXPECT_FALSE(isYellow(rgb(half, 540 + 200, 960)));
    // One second in, the draw-on is over: half of it was done after 0.225 s, so it lasts 0.45 s.
    Image drawn = frameAt(p, 3);
    for (int x : {540 - 260, 540, 540 + 260}) EXPECT_TRUE(isYellow(rgb(drawn, x, 960))) << x;
    EXPECT_TRUE(isYellow(rgb(drawn, 540, 960 - 6)));
    EXPECT_TRUE(isYellow(rgb(drawn, 540, 960 + 6)));
    // 14 thick means 7 to each side of row 960, so 6 away is still inside and 9 away is outside.
    EXPECT_FALSE(isYellow(rgb(drawn, 540, 960 - 9)));
    EXPECT_FALSE(isYellow(rgb(drawn, 540, 960 + 9)));
    // Round caps reach 7 past each end.
    EXPECT_TRUE(isYellow(rgb(drawn, 540 + 275, 960)));
    // The line ends at 810 and its cap at 817: 815 is covered, 820 is not.
    EXPECT_FALSE(isYellow(rgb(drawn, 540 + 280, 960)));
    // The overlay ends at 2 + 3 = 5 s; the strip of rows 900 to 1019 would hold the whole line if
    // it were still drawn.
    EXPECT_EQ(count(frameAt(p, 5.5), 0, 900, 1080, 120, isYellow), 0);
    // The chosen shape is drawn whole at once, as a chosen text is.
    Image chosen(1080, 1920);
    // At 2.0 the draw-on is just starting, so both ends can be yellow only because the overlay's
    // id is passed as the chosen one.
    drawTree(overlay(p), 2.0, chosen, p.overlays[0].id.text());
    for (int x : {540 - 260, 540 + 260}) EXPECT_TRUE(isYellow(rgb(chosen, x, 960))) << x;
}

TEST(ShapeLayers, keyframesScaleFromTheFirstKeyAndColourFollowsTheOverlay) {
    Project p = talk();
    Overlay o = underline(2, 3);
    o.color = "#FF0000";
    // The key's position replaces the 0.5, 0.5 set by underline(), and its scale of 2 applies
    // although the overlay's own size is unset.
    o.keys = std::vector<Keyframe>{{2, 0.5, 0.25, 2}};
    p.overlays = {o};
    Image drawn = frameAt(p, 3);
    // At scale 2 the line is the whole width and 28 thick, at 0.25 of the height from the bottom.
    const int y = 1920 - 480;
    // Image rows count down, so 0.25 from the bottom is row 1440. The line covers columns 0 to
    // 1080 and reaches 14 above and below that row: 12 away is red, 18 is not.
    EXPECT_TRUE(isRed(rgb(drawn, 20, y)));
    EXPECT_TRUE(isRed(rgb(drawn, 1060, y)));
    EXPECT_TRUE(isRed(rgb(drawn, 540, y + 12)));
    EXPECT_FALSE(isRed(rgb(drawn, 540, y + 18)));
}

TEST(ShapeLayers, aShapeWithNoSizeOrNoPlaceDrawsNothing) {
    Project p = talk();
    Overlay none = underline(2, 3);
    // Zero is not the same as unset: an unset size draws at the normal size, zero draws nothing.
    none.size = 0;
    Overlay nowhere = underline(2, 3);
    // A place that is not a number must drop the shape while the tree is built, before it gets
    // into any drawing coordinate.
    nowhere.x = std::nan("");
    p.overlays = {none, nowhere};
    EXPECT_TRUE(overlay(p).empty());
}

// ---- cards

TEST(CardNumbers, countingStepsFollowTheTypedNumber) {
    struct Case {
        std::string text;
        std::vector<std::string> steps;
    };
    // Step i of eight shows i/8 of the number, cut down and not rounded: "1.500" is read as 1500,
    // and 187.5 shows as 187. A small number such as 8 counts with one decimal and a comma. The
    // last step is the text exactly as typed, so "8" does not end as "8,0" and "1.500" keeps its
    // dot. An empty list means the card does not count.
    const std::vector<Case> cases{
        {"80", {"10", "20", "30", "40", "50", "60", "70", "80"}},
        {"8", {"1,0", "2,0", "3,0", "4,0", "5,0", "6,0", "7,0", "8"}},
        {"1.500", {"187", "375", "562", "750", "937", "1125", "1312", "1.500"}},
        {"95%", {}},
        {"0,5", {}},
        {"1", {}},
        {"", {}},
        {"nan", {}},
        // Beyond the whole numbers a step shows the text as typed.
        {"1e30", std::vector<std::string>(8, "1e30")},
        {"inf", std::vector<std::string>(8, "inf")},
    };
    for (const Case& c : cases) EXPECT_EQ(countSteps(c.text), c.steps) << c.text;
}

TEST(CardLists, entriesStartOneAfterAnotherButNotAfterTheEnd) {
    struct Case {
        double from, to;
        std::vector<double> starts;
    };
    // Entries start at from + 0.5 and then every 0.6 s, but no later than to − 0.4. With an end at
    // 11.5 the third would start at 11.7 and is held at 11.1; with an end at 10.3 the limit gives
    // 9.9, before the card itself starts.
    const std::vector<Case> cases{{10, 14, {10.5, 11.1, 11.7, 12.3, 12.9}}, {10, 11.5, {10.5, 11.1, 11.1}}, {10, 10.3, {9.9}}};
    for (const Case& c : cases)
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_NEAR(listEntryStart(i, c.from, c.to), c.starts[i], 1e-9) << c.to << " " << i;
}

Overlay card(std::optional<CardKind> kind, double start = 2, double duration = 3) {
    Overlay o = timed(Overlay::Kind::card, start, duration);
    o.card = kind;
    return o;
}

// The layers a card adds, in order, to a frame of `size`.
Layer cardLayers(const Overlay& o, Size size = {1080, 1920}, double from = 2, double to = 5) {
    Layer root = Layer::withFrame({0, 0, size.width, size.height});
    // Goes straight to addCard, without a project, so the times come from the arguments and not
    // from the overlay. The defaults 2 and 5 match card()'s start of 2 and duration of 3; passing
    // another end shortens the card without touching the overlay.
    addCard(o, from, to, draw::Color::fromHex("#FFD400"), std::nullopt, root);
    return root;
}

// Looks exactly two levels down, where addCard puts its lines: a layer of the root, then the text
// layers inside it. Text set directly on a layer of the root would be missed, and layers without
// text, such as panels, are skipped.
std::vector<std::string> texts(const Layer& root) {
    std::vector<std::string> out;
    for (const Layer& l : root.sublayers)
        for (const Layer& inner : l.sublayers)
            if (!shown(inner).empty()) out.push_back(shown(inner));
    return out;
}

// A panel is recognised by its border colour, so a panel without a border would not be counted.
int panels(const Layer& root) {
    int n = 0;
    for (const Layer& l : root.sublayers) n += l.borderColor ? 1 : 0;
    return n;
}

TEST(CardLayers, eachKindMakesItsPanelsAndLines) {
    // An unset card kind gives a title card.
    Overlay title = card(std::nullopt);
    title.text = "Bem-vindo";
    EXPECT_EQ(texts(cardLayers(title)), std::vector<std::string>{"Bem-vindo"});
    title.kicker = "episódio 3";
    // The kicker goes above the title and is upper-cased, accented letters included; the title
    // keeps its case.
    EXPECT_EQ(texts(cardLayers(title)), (std::vector<std::string>{"EPISÓDIO 3", "Bem-vindo"}));

    Overlay highlight = card(CardKind::highlight);
    highlight.text = "atenção", highlight.sub = "isto importa";
    // Here the main text is upper-cased and the line under it is not.
    EXPECT_EQ(texts(cardLayers(highlight)), (std::vector<std::string>{"ATENÇÃO", "isto importa"}));

    Overlay list = card(CardKind::list);
    list.text = "Passos", list.items = std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"};
    Layer listed = cardLayers(list);
    // Seven entries are given and the first five are shown.
    EXPECT_EQ(texts(listed), (std::vector<std::string>{"Passos", "• a", "• b", "• c", "• d", "• e"}));
    // The panel is 0.09 of the height plus 0.06 for each entry shown: 0.09 + 5 × 0.06 = 0.39. Its
    // top edge is at 0.8 of the height, so it grows downwards; with an empty list just the 0.09
    // remains.
    EXPECT_NEAR(listed.sublayers[0].size.height, 0.39 * 1920, 1e-9);
    EXPECT_NEAR(listed.sublayers[0].frame().maxY(), 0.8 * 1920, 1e-9);
    list.items = std::vector<std::string>{};
    Layer empty = cardLayers(list);
    EXPECT_NEAR(empty.sublayers[0].size.height, 0.09 * 1920, 1e-9);
    EXPECT_EQ(texts(empty), std::vector<std::string>{"Passos"});

    Overlay compare = card(CardKind::compare);
    compare.items = std::vector<std::string>{"Antes", "Depois"};
    Layer compared = cardLayers(compare);
    EXPECT_EQ(panels(compared), 2);
    EXPECT_EQ(texts(compared), (std::vector<std::string>{"Antes", "Depois"}));

    Overlay lower = card(CardKind::lowerThird);
    lower.text = "Ana Souza", lower.sub = "repórter";
    EXPECT_EQ(texts(cardLayers(lower)), (std::vector<std::string>{"Ana Souza", "repórter"}));

    Overlay number = card(CardKind::number);
    // The part of the kicker before the bar is put in front of the number, and the bar is not
    // shown.
    number.text = "1.500", number.kicker = "R$|", number.sub = "por mês";
    Layer counted = cardLayers(number);
    // Each counting step is a text layer of its own, so all eight are in the tree together,
    // followed by the line below the number.
    EXPECT_EQ(texts(counted), (std::vector<std::string>{"R$187", "R$375", "R$562", "R$750", "R$937", "R$1125",
                                                        "R$1312", "R$1.500", "por mês"}));
    // Shorter than eight steps: the last one would start after the end and is left out.
    EXPECT_EQ(texts(cardLayers(number, {1080, 1920}, 2, 2.5)).size(), 8u);
    number.text = "95%";
    // A number that cannot be counted gives one layer, with the same prefix.
    EXPECT_EQ(texts(cardLayers(number)), (std::vector<std::string>{"R$95%", "por mês"}));
}

TEST(CardLayers, everyLayerLeavesWithTheCardsExitAndPanelsScaleWithTheWidth) {
    Overlay title = card(CardKind::title);
    title.text = "Oi";
    // A wide frame tells the width from the height: sizes made for 1080 must grow by 1920 / 1080,
    // so a font of 84 becomes about 149.3. Scaling by the height would shrink them instead.
    Layer root = cardLayers(title, {1920, 1080});
    ASSERT_EQ(root.sublayers.size(), 2u);
    for (const Layer& l : root.sublayers) {
        const Animation* out = l.animation("sai");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->path, KeyPath::opacity);
        // The fade-out starts 0.3 s before the card's end at 5.
        EXPECT_NEAR(out->start(), 4.7, 1e-9);
    }
    EXPECT_NEAR(root.sublayers[0].cornerRadius, 28 * 1920.0 / 1080, 1e-9);
    // The line's text is in a layer inside the root's second layer; the first is the panel.
    const TextContents* line = text(root.sublayers[1].sublayers.at(0));
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->styled().font.size, 84 * 1920.0 / 1080, 1e-9);
    EXPECT_NEAR(root.sublayers[0].borderWidth, 3 * 1920.0 / 1080, 1e-9);
}

TEST(CardLayers, aTitleCardShowsItsBorderAndItsLineWhereTheyBelong) {
    Project p = talk();
    Overlay o = card(CardKind::title);
    o.text = "MMMM";
    p.overlays = {o};
    Image frame = frameAt(p, 3);
    // The panel's left border, half-way up the panel (0.635 + 0.085 of the height from the bottom).
    const int mid = int(1920 * (1 - 0.72));
    // The panel's left edge is at 54, 0.05 of the width. The box is 4 × 10 pixels, and more than
    // 10 of its 40 must be border, which leaves room for a thin or blended edge; the next check
    // finds none in columns 40 to 49.
    EXPECT_GT(count(frame, 54, mid - 5, 4, 10, isDimYellow), 10);
    EXPECT_EQ(count(frame, 40, mid - 5, 10, 10, isDimYellow), 0);
    // The title is white, centred on 0.705 of the height from the bottom.
    auto white = [](Rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; };
    // Row 566 is the line's centre, so rows 546 to 585 are searched; four wide capitals fill them
    // with far more white than the 200 asked for.
    EXPECT_GT(count(frame, 440, int(1920 * (1 - 0.705)) - 20, 200, 40, white), 200);
    EXPECT_EQ(count(frame, 0, 1200, 1080, 400, white), 0);
    // Gone after its end.
    EXPECT_EQ(count(frameAt(p, 5.5), 54, mid - 5, 4, 10, isDimYellow), 0);
}

// ---- pictures

TEST(PictureLayers, onlyPictureFilesArePictures) {
    // The name alone decides, whatever the case of its ending, so these files need not exist.
    for (const char* name : {"/a/foto.png", "/a/FOTO.JPG", "/a/x.jpeg", "/a/x.heic", "/a/x.webp"})
        EXPECT_TRUE(isPicture(Url::file(name))) << name;
    // Just the last ending counts: "x.png.mp3" is not a picture, nor is a name without an ending.
    for (const char* name : {"/a/filme.mp4", "/a/x.mov", "/a/semfim", "/a/x.png.mp3"})
        EXPECT_FALSE(isPicture(Url::file(name))) << name;
}

// On screen from 2 to 5 s; with no layout the picture takes the whole frame.
Overlay picture(const fs::path& file, std::optional<MediaLayout> layout) {
    Overlay o = timed(Overlay::Kind::media, 2, 3);
    o.media = Url::file(file.string());
    o.layout = layout;
    return o;
}

TEST(PictureLayers, withNoLayoutThePictureCoversTheFrameOverBlackAspectFitted) {
    const fs::path red = solidPicture("vermelho.png", 200, 100, 0xFFFF0000);
    Project p = talk();
    p.overlays = {picture(red, std::nullopt)};
    // One millisecond after the start, because a picture grows while on screen and a later frame
    // would move its edges away from the worked numbers.
    Image frame = frameAt(p, 2.001);
    // 1080 × 540 centred in 1080 × 1920.
    EXPECT_TRUE(isRed(rgb(frame, 540, 960)));
    // The picture covers rows 690 to 1230, so row 700 is inside it and row 670 is in the black
    // bar.
    EXPECT_TRUE(isRed(rgb(frame, 5, 960 - 260)));
    EXPECT_TRUE(isBlack(rgb(frame, 540, 960 - 290)));
    EXPECT_TRUE(isBlack(rgb(frame, 540, 100)));
    EXPECT_TRUE(built(p).notDrawn.empty());
    EXPECT_EQ(count(frameAt(p, 5.5), 0, 900, 1080, 100, isRed), 0);
}

TEST(PictureLayers, aWindowWithoutXSitsTopLeftAndAReactPictureHasAHole) {
    const fs::path red = solidPicture("janela.png", 100, 100, 0xFFFF0000);
    Project p = talk();
    Overlay window = picture(red, MediaLayout::window);
    window.y = 0.1;  // ignored while x is unset
    p.overlays = {window};
    Image frame = frameAt(p, 2.001);
    // A square 0.5 × 1080 = 540 wide, inset by (43.2, 153.6).
    EXPECT_TRUE(isBlack(rgb(frame, 38, 160)));
    EXPECT_TRUE(isRed(rgb(frame, 50, 160)));
    // The window ends at 583.2 across and 693.6 down; this point is just inside that corner and
    // the next one just past it.
    EXPECT_TRUE(isRed(rgb(frame, 570, 680)));
    EXPECT_TRUE(isBlack(rgb(frame, 600, 720)));

    p.overlays = {picture(red, MediaLayout::react)};
    Overlay reacting = p.overlays[0];
    const Rect hole = reactBox(reacting, p.size());
    frame = frameAt(p, 2.001);
    EXPECT_TRUE(isBlack(rgb(frame, int(hole.midX()), int(hole.midY()))));
    // Takes a point 60 pixels above the hole where there is room and otherwise 60 below it, so the
    // check holds wherever reactBox puts the window.
    const int outside = hole.minY() > 100 ? int(hole.minY()) - 60 : int(hole.maxY()) + 60;
    EXPECT_TRUE(isRed(rgb(frame, int(hole.midX()), outside)));
}

TEST(PictureLayers, aTurnedWindowKeepsItsFrameAndOtherLayoutsIgnoreTheTurn) {
    const fs::path red = solidPicture("girada.png", 200, 100, 0xFFFF0000);
    Project p = talk();
    Overlay turned = picture(red, MediaLayout::window);
    // The copy below takes all of this but the turn, so any difference between the two layers
    // comes from the rotation.
    turned.rotation = 90, turned.animation = TextAnimation::typewriter;
    Overlay plain = turned;
    plain.rotation = std::nullopt;
    p.overlays = {turned, plain};
    OverlayTree tree = overlay(p);
    ASSERT_EQ(tree.root.sublayers.size(), 2u);
    const Layer& a = tree.root.sublayers[0];
    const Layer& b = tree.root.sublayers[1];
    // The outer layer is not turned and keeps its frame and animations. Its picture moves into an
    // inner layer, which carries the rotation; without a turn the outer layer holds the picture
    // itself.
    EXPECT_EQ(a.frame(), b.frame());
    EXPECT_FALSE(a.contents);
    ASSERT_EQ(a.sublayers.size(), 1u);
    // Clockwise on screen is a negative angle because layers count y upwards.
    EXPECT_NEAR(a.sublayers[0].rotation, -std::numbers::pi / 2, 1e-12);
    EXPECT_TRUE(b.contents);
    // Every picture grows by 6 % while on screen; a typewriter entrance fades in.
    ASSERT_NE(a.animation("zoom"), nullptr);
    EXPECT_EQ(a.animation("zoom")->values.back().x, 1.06);
    ASSERT_NE(a.animation("entra"), nullptr);

    p.overlays = {picture(red, MediaLayout::split)};
    p.overlays[0].rotation = 90;
    // With the split layout the turn is ignored, so no inner layer is made.
    EXPECT_TRUE(overlay(p).root.sublayers.at(0).sublayers.empty());
}

// The prepared picture (keyed, shaped, bordered) is what is drawn, at its
// own size; a look that cannot be made leaves the picture as it is and says so.
struct PreparedPicture : PreparedMedia {
    std::optional<Copy> copy;
    bool fails = false;
    int asked = 0;
    std::optional<Copy> prepared(const Overlay&) override {
        // Counted before the throw, so a failed request is counted too.
        ++asked;
        if (fails) throw TovikError("Não deu para ler a imagem");
        return copy;
    }
};

TEST(PictureLayers, aShapedPictureDrawsItsPreparedCopy) {
    const fs::path wide = solidPicture("larga.png", 200, 100, 0xFFFF0000);
    const fs::path square = solidPicture("redonda.png", 120, 120, 0xFF00FF00);
    Project p = talk();
    Overlay circle = picture(wide, MediaLayout::window);
    circle.windowShape = WindowShape::circle, circle.borderColor = "#FFFFFF";
    p.overlays = {circle};

    PreparedPicture prepared;
    prepared.copy = PreparedMedia::Copy{Url::file(square.string()), 0, std::nullopt};
    OverlayTree tree = overlay(p, &prepared);
    EXPECT_TRUE(tree.notDrawn.empty());
    ASSERT_EQ(tree.root.sublayers.size(), 1u);
    const Layer& shown = tree.root.sublayers[0];
    // The file is 200 × 100 and the copy 120 × 120, so equal sides can only come from the copy's
    // own size.
    EXPECT_NEAR(shown.size.width, shown.size.height, 1e-9);  // the square copy, not the 2:1 file
    EXPECT_EQ(prepared.asked, 1);

    // A plain window asks for nothing.
    p.overlays[0].windowShape = std::nullopt, p.overlays[0].borderColor = std::nullopt;
    // Without a shape, border, key or cut-out the picture is drawn from its file, so the count
    // stays at 1.
    EXPECT_TRUE(overlay(p, &prepared).notDrawn.empty());
    EXPECT_EQ(prepared.asked, 1);

    // Told, over the picture as it is: a copy that leaves the person in, a
    // copy that fails, no copies made at all.
    p.overlays[0].cutPerson = true;
    prepared.copy->leftOut = "sem pessoa";
    // The copy's own note is passed on word for word; a thrown error, below, is only looked for
    // inside a longer message.
    EXPECT_EQ(overlay(p, &prepared).notDrawn, std::vector<std::string>{"sem pessoa"});
    prepared.fails = true;
    tree = overlay(p, &prepared);
    ASSERT_EQ(tree.notDrawn.size(), 1u);
    EXPECT_NE(tree.notDrawn[0].find("Não deu para ler a imagem"), std::string::npos);
    ASSERT_EQ(tree.root.sublayers.size(), 1u);
    // Wider than 1.5 times its height tells the 2:1 file from the square copy, so a failed copy
    // still leaves a picture on screen.
    EXPECT_GT(tree.root.sublayers[0].size.width, tree.root.sublayers[0].size.height * 1.5);
    // With no PreparedMedia given, the cut-out cannot be made, and that too is told once.
    EXPECT_EQ(overlay(p).notDrawn.size(), 1u);
}

TEST(PictureLayers, onTheWholeFrameACutOutPictureLetsTheVideoShowWhereThePersonIsNot) {
    // The copy with the person cut out: nothing but the taken-away background here.
    const fs::path cut = solidPicture("recortada.png", 100, 100, 0x00000000);
    const fs::path file = solidPicture("inteira.png", 100, 100, 0xFFFF0000);
    // Draws over solid blue instead of going through frameAt, so a transparent pixel and a black
    // one can be told apart.
    auto over = [](const OverlayTree& tree) {
        Image frame(1080, 1920);
        for (int y = 0; y < frame.height(); ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(frame.row(y));
            std::fill(line, line + frame.width(), 0xFF0000FFu);  // the video below: blue
        }
        drawTree(tree, 3, frame);
        return frame;
    };
    Project p = talk();
    p.overlays = {picture(file, std::nullopt)};  // "Tela cheia"
    PreparedPicture prepared;
    prepared.copy = PreparedMedia::Copy{Url::file(cut.string()), 0, std::nullopt};
    // Asks for no cut-out, so the prepared copy is not used. The square picture leaves bars above
    // and below, and row 100 lies in the upper one.
    EXPECT_TRUE(isBlack(rgb(over(overlay(p, &prepared)), 540, 100)));  // a plain picture: bars of black

    // Tries the two ways to cut a background out one at a time, clearing the other so that each
    // has to work alone.
    for (bool person : {true, false}) {
        p.overlays[0].cutPerson = person ? std::optional(true) : std::nullopt;
        p.overlays[0].chroma = person ? std::nullopt : std::optional<std::string>("#00FF00");
        const Image drawn = over(overlay(p, &prepared));
        // The first point is inside the picture, where the copy is transparent; the second is in
        // the bar above. Both must be blue, so the black behind a plain picture must be gone as
        // well.
        for (auto [x, y] : {std::pair{540, 960}, std::pair{540, 100}}) {
            const Rgb c = rgb(drawn, x, y);
            EXPECT_TRUE(c.b > 200 && c.r < 40 && c.g < 40) << person << " " << c.r << " " << c.g << " " << c.b;
        }
    }
}

TEST(PictureLayers, aPictureChangedOnDiskIsReadAgain) {
    const fs::path file = solidPicture("muda.png", 200, 100, 0xFFFF0000);
    Project p = talk();
    p.overlays = {picture(file, std::nullopt)};
    EXPECT_TRUE(isRed(rgb(frameAt(p, 3), 540, 960)));
    // Same path, new colour and new size. A picture remembered by its path alone would still come
    // out red, since the first frame has already read it.
    solidPicture("muda.png", 100, 100, 0xFF0000FF);
    const Rgb c = rgb(frameAt(p, 3), 540, 960);
    EXPECT_TRUE(c.b > 200 && c.r < 40) << c.r << " " << c.b;
}

TEST(PictureLayers, aMissingPictureIsNamedAndAMovieIsLeftToItsTrack) {
    Project p = talk();
    p.overlays = {picture(scratch() / "sumiu.png", std::nullopt), picture("/media/clipe.mp4", std::nullopt)};
    Built b = built(p);
    EXPECT_TRUE(b.overlay.empty());
    // One message for two overlays: the movie is not a picture, so it adds no layer and is not
    // reported as left out.
    ASSERT_EQ(b.overlay.notDrawn.size(), 1u);
    EXPECT_NE(b.overlay.notDrawn[0].find("sumiu.png"), std::string::npos);

    // A picture that is not one.
    const fs::path broken = scratch() / "quebrada.jpg";
    { std::FILE* f = std::fopen(broken.c_str(), "w"); std::fputs("nada", f); std::fclose(f); }
    // The name ends like a picture, so the layer code tries it and fails on the contents; the
    // message must name the file.
    p.overlays = {picture(broken, std::nullopt)};
    EXPECT_NE(overlay(p).notDrawn.at(0).find("quebrada.jpg"), std::string::npos);
}

TEST(PictureLayers, aKeyedPictureIsDrawnUnkeyedAndSaysSo) {
    const fs::path red = solidPicture("chave.png", 100, 100, 0xFFFF0000);
    Project p = talk();
    Overlay o = picture(red, MediaLayout::window);
    o.chroma = "#00FF00";
    p.overlays = {o};
    // No PreparedMedia is passed, so nothing can take the green out: the layer is still made from
    // the file, with one message beside it.
    OverlayTree tree = overlay(p);
    EXPECT_FALSE(tree.empty());
    EXPECT_EQ(tree.notDrawn.size(), 1u);
}

// ---- the sample sheet

fs::path snapshots() {
    // An empty variable counts as unset. The other folder is next to the test program, found
    // through /proc/self/exe, so it does not depend on the directory the tests are started from.
    if (const char* folder = std::getenv("MERVEX_SNAPSHOTS"); folder && *folder) return folder;
    return fs::read_symlink("/proc/self/exe").parent_path() / "snapshots";
}

TEST(OverlayLayerSheet, everyCardAndShapeKindOnOneSheet) {
    std::vector<Overlay> samples;
    // Each sample starts from a fresh overlay, so a kicker or list of the one before does not
    // carry over.
    Overlay o = card(CardKind::title);
    o.text = "Como editar rápido", o.kicker = "aula 1";
    samples.push_back(o);
    o = card(CardKind::highlight);
    o.text = "Atenção", o.sub = "o detalhe que muda tudo";
    samples.push_back(o);
    o = card(CardKind::list);
    o.text = "Três passos", o.items = std::vector<std::string>{"Grave", "Corte", "Publique"};
    samples.push_back(o);
    o = card(CardKind::number);
    o.text = "1.500", o.kicker = "R$|", o.sub = "por mês";
    samples.push_back(o);
    o = card(CardKind::compare);
    o.items = std::vector<std::string>{"Antes", "Depois", "3 horas", "20 minutos"};
    samples.push_back(o);
    o = card(CardKind::lowerThird);
    o.text = "Ana Souza", o.sub = "repórter";
    samples.push_back(o);
    for (ShapeKind kind : {ShapeKind::circle, ShapeKind::arrow, ShapeKind::underline}) {
        o = timed(Overlay::Kind::shape, 2, 3);
        o.shape = kind, o.y = 0.5;
        samples.push_back(o);
    }
    // A cell is a third of the 1080 × 1920 frame each way, which keeps its shape; six cards and
    // three shapes fill the 3 × 3 sheet.
    const int cw = 360, ch = 640;
    Image sheet(3 * cw, 3 * ch);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Project p = talk();
        p.overlays = {samples[i]};
        Image cell(cw, ch);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                // Multiplying by 0x010101 copies one value into red, green and blue. It runs from
                // 60 at the left to 119 at the right, below 256, so nothing carries into the next
                // channel; x = 60 gives 70, that is 0xFF464646.
                const std::uint32_t grey = 0xFF000000u | ((60 + x / 6) * 0x010101u);
                std::memcpy(cell.row(y) + 4 * x, &grey, 4);
            }
        // Two seconds into samples that last from 2 to 5, when the shapes are fully drawn and the
        // cards' fade-out at 4.7 has not begun.
        drawTree(overlay(p), 4, cell);
        draw::Canvas canvas(sheet);
        // The remainder gives the column and the quotient the row: sample 5 goes to column 2, row
        // 1, at (720, 640).
        canvas.drawImage(cell, draw::Matrix::translation(double(i % 3 * cw), double(i / 3 * ch)), 1);
    }
    fs::create_directories(snapshots());
    media::writePicture(sheet, snapshots() / "overlay_layers.png");
    // Checks just that the sheet is there; how the cards and shapes look is left to the eye.
    EXPECT_TRUE(fs::exists(snapshots() / "overlay_layers.png"));
}

}  // namespace
}  // namespace tovik::overlay_test::layers
