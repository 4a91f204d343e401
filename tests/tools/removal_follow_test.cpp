// Following a patch, re-keying, membrane matching, grain and drawing, on
// made pictures.
#include "document/tovik_error.h"
#include "tools/removal.h"
#include "tools/removal_person.h"

#include "texture_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace tovik::tools::removal {
namespace {

// A textured scene that can be shifted by whole pixels, with a red square
// standing on it (moving with the scene).
double textureAt(int x, int y) {
    std::uint32_t h = std::uint32_t(x / 5) * 73856093u ^ std::uint32_t(y / 5) * 19349663u;
    h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
    return 70 + (h % 120) + 20 * std::sin(x * 0.05) + 20 * std::cos(y * 0.07);
}
constexpr int kW = 480, kH = 320;
const PixelBox kObject{200, 130, 40, 40};

// Tests make scenes by the dozen, and the sines cost more than the rest of a scene.
std::uint8_t textureByte(int x, int y) {
    static const testing::TextureTable<std::uint8_t> table(kW, kH, 100, [](int x, int y) {
        return std::uint8_t(std::clamp(textureAt(x + 1000, y + 1000), 0.0, 255.0));
    });
    return table(x, y);
}

Image scene(int dx, int dy, bool object = true) {
    Image image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            const std::uint8_t v = textureByte(x - dx, y - dy);
            p[0] = p[1] = p[2] = v, p[3] = 255;
            if (object && x - dx >= kObject.x && x - dx < kObject.x + kObject.w && y - dy >= kObject.y &&
                y - dy < kObject.y + kObject.h)
                p[0] = 0, p[1] = 0, p[2] = 230;
        }
    return image;
}

// A person (a flat skin tone) standing over the columns [x0, x1).
Image withPerson(const Image& scene, int x0, int x1) {
    Image frame = scene.clone();
    for (int y = 0; y < frame.height(); ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = frame.row(y) + 4 * x;
            p[0] = 120, p[1] = 160, p[2] = 210;
        }
    return frame;
}

GreyPlane objectMask() {
    GreyPlane mask(kW, kH);
    for (int y = kObject.y; y < kObject.y + kObject.h; ++y)
        for (int x = kObject.x; x < kObject.x + kObject.w; ++x) mask.at(x, y) = 255;
    return mask;
}

// The object's own patch on the unmoved scene, through the built-in filler.
// Made once for the tests that start from it (a fill on the model square
// costs more than most of them); each gets a copy, and copies share pictures
// that nobody writes into.
Item ownItem() {
    static const std::optional<Item> made = [] {
        const Image frame = scene(0, 0);
        auto filler = classicalInpainter();
        const Patch patch = makePatch(
            frame, objectMask(), {double(kObject.x), double(kObject.y), double(kObject.w), double(kObject.h)}, *filler);
        return startItem(patch.picture, patch.alpha, patch.rect, frame);
    }();
    EXPECT_TRUE(made);
    return *made;
}

class FailingFiller : public Inpainter {
public:
    Image fill(const Image&, const GreyPlane&) override { throw std::runtime_error("no model"); }
};

TEST(RemovalFollow, VisibleBoxOfAMask) {
    const PixelBox rect{10, 20, 8, 6};
    GreyPlane mask(8, 6, 5);  // under 6 shows nothing
    EXPECT_EQ(visibleBox(mask, rect), rect);
    mask.at(0, 0) = 6;
    EXPECT_EQ(visibleBox(mask, rect), (PixelBox{10, 20, 1, 1}));
    mask.at(6, 4) = 255;
    EXPECT_EQ(visibleBox(mask, rect), (PixelBox{10, 20, 7, 5}));
}

TEST(RemovalFollow, AKeyPlacesItsWindowAroundTheVisibleMask) {
    GreyPlane alpha(100, 100);
    for (int y = 40; y < 60; ++y)
        for (int x = 30; x < 80; ++x) alpha.at(x, y) = 255;
    const Image frame = scene(0, 0);
    const auto key = makeKey(Image(100, 100), std::make_shared<const GreyPlane>(alpha), {400, 10, 100, 100}, frame,
                             {}, 2.0);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->visivel, (PixelBox{430, 50, 50, 20}));
    // Grown by 24 (more than 0.2 × 50) and cut to the frame.
    EXPECT_EQ(key->lugar, (PixelBox{406, 26, 74, 68}));
    EXPECT_EQ(key->ref->width, 74);
    EXPECT_EQ(key->tempo, 2.0);
    EXPECT_FALSE(key->membrana);
}

TEST(RemovalFollow, TheEstimateTakesTheRegistrationWithinLimits) {
    struct Case {
        const char* name;
        PixelBox lugar;
        Shift start;
        std::optional<Shift> measured;
        bool damp;
        Shift expected;
        int sceneX = 0, sceneY = 0;  // the frame's true move
    } cases[] = {
        {"first frame", {100, 100, 90, 90}, {0, 0}, Shift{3, -2}, false, {3, -2}, 3, -2},
        {"damped", {100, 100, 90, 90}, {0, 0}, Shift{3, -2}, true, {2.55, -1.7}, 3, -2},
        {"a third of the width", {100, 100, 90, 90}, {1, 1}, Shift{30, 0}, false, {1, 1}},
        {"a third of the height", {100, 100, 90, 60}, {1, 1}, Shift{0, -20}, false, {1, 1}},
        {"nothing found", {100, 100, 90, 90}, {1, 1}, std::nullopt, false, {1, 1}},
        // A move to where the frame matches the reference worse is not taken.
        {"a worse match", {100, 100, 90, 90}, {0, 0}, Shift{6, 4}, false, {0, 0}},
        // The window stops at the frame's edge (x 390 of 480 at most); its
        // own shift from the place adds to the translation.
        {"window at the edge", {300, 100, 90, 90}, {100, 0}, Shift{5, 0}, false, {95, 0}},
    };
    for (const Case& c : cases) {
        Key key;
        key.lugar = c.lugar;
        key.ref = std::make_shared<const GreyPlane>(
            retouch::grey(retouch::cropped(scene(0, 0), {c.lugar.x, c.lugar.y, c.lugar.w, c.lugar.h})));
        key.est = c.start;
        follow(key, scene(c.sceneX, c.sceneY), c.damp, [&](const GreyPlane&, const GreyPlane&) { return c.measured; });
        EXPECT_NEAR(key.est.dx, c.expected.dx, 1e-9) << c.name;
        EXPECT_NEAR(key.est.dy, c.expected.dy, 1e-9) << c.name;
    }
}

TEST(RemovalFollow, PhaseCorrelationFindsAPan) {
    Item item = ownItem();
    follow(item.chave, scene(7, -3), false, phaseRegistration());
    EXPECT_NEAR(item.chave.est.dx, 7, 0.5);
    EXPECT_NEAR(item.chave.est.dy, -3, 0.5);
    // A frame of nothing alike gives no result: the estimate holds.
    Image flat(kW, kH);
    follow(item.chave, flat, true, phaseRegistration());
    EXPECT_NEAR(item.chave.est.dx, 7, 0.5);
}

// Vertical bars, shifted by whole pixels: a move along them changes nothing.
Image bars(int dx) {
    Image image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            p[0] = p[1] = p[2] = ((x - dx) / 30) % 2 ? 220 : 40, p[3] = 255;
        }
    return image;
}

TEST(RemovalFollow, StripesAreMeasuredAcrossOnly) {
    const auto axisOf = [](const Image& frame) { return stripeAxis(retouch::grey(frame)); };
    // Textured both ways: no single axis.
    EXPECT_FALSE(axisOf(scene(0, 0)));
    const auto across = axisOf(bars(0));
    ASSERT_TRUE(across);
    EXPECT_NEAR(std::abs(across->dx), 1, 1e-6);
    EXPECT_NEAR(across->dy, 0, 1e-6);
    const auto flat = axisOf(Image(kW, kH));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->dx, 0);
    EXPECT_EQ(flat->dy, 0);

    // Whatever the correlation says along the bars, the key stays put along
    // them and follows the move across them.
    GreyPlane alpha(60, 40, 255);
    auto key = makeKey(Image(60, 40), std::make_shared<const GreyPlane>(alpha), {200, 140, 60, 40}, bars(0), {}, 0);
    ASSERT_TRUE(key);
    follow(*key, bars(4), false, [](const GreyPlane&, const GreyPlane&) { return Shift{4, 25}; });
    EXPECT_NEAR(key->est.dx, 4, 1e-9);
    EXPECT_NEAR(key->est.dy, 0, 1e-9);
    follow(*key, bars(-7), false, phaseRegistration());
    EXPECT_NEAR(key->est.dx, -7, 1.5);
    EXPECT_NEAR(key->est.dy, 0, 1e-9);
    // A flat place measures nothing at all.
    auto still =
        makeKey(Image(60, 40), std::make_shared<const GreyPlane>(alpha), {200, 140, 60, 40}, Image(kW, kH), {}, 0);
    ASSERT_TRUE(still);
    follow(*still, Image(kW, kH), false, [](const GreyPlane&, const GreyPlane&) { return Shift{4, 25}; });
    EXPECT_EQ(still->est.dx, 0);
    EXPECT_EQ(still->est.dy, 0);
}

TEST(RemovalRekey, MoveLimitGrowsWithTheObject) {
    EXPECT_EQ(moveLimit({0, 0, 300, 120}), 12);
    EXPECT_EQ(moveLimit({0, 0, 100, 60}), 6);
    EXPECT_EQ(moveLimit({0, 0, 10, 10}), 6);
}

TEST(RemovalRekey, ANewPatchWhereTheSceneMovedThenTheOldOneFadesOut) {
    auto filler = classicalInpainter();
    Item item = ownItem();
    const PixelBox own = item.chave.rect;
    const Registration reg = phaseRegistration();
    // Under the limit nothing is made again.
    upkeep(item, scene(5, 0), 0.0, 1, nullptr, 0.5, *filler, reg);
    EXPECT_EQ(item.feitas, 1);
    EXPECT_FALSE(item.saindo);

    // 12 pixels right, 4 down: the first frame past the limit re-keys, even
    // so early, as the own key has no time.
    upkeep(item, scene(12, 4), 0.04, 2, nullptr, 0.5, *filler, reg);
    ASSERT_EQ(item.feitas, 2);
    ASSERT_TRUE(item.saindo);
    EXPECT_EQ(item.saindo->tempo, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(item.chave.tempo, 0.04);
    EXPECT_NEAR(item.chave.andou.dx, 12, 1.5);
    EXPECT_NEAR(item.chave.andou.dy, 4, 1.5);
    EXPECT_EQ(item.chave.est.dx, 0);
    EXPECT_FALSE(item.chave.membrana);
    // The new patch is placed over the object where it is now, the same size.
    auto centre = [](PixelBox b) { return std::make_pair(b.x + b.w / 2.0, b.y + b.h / 2.0); };
    EXPECT_NEAR(centre(item.chave.visivel).first, centre(item.caixa).first + 12, 1.5);
    EXPECT_NEAR(centre(item.chave.visivel).second, centre(item.caixa).second + 4, 1.5);
    EXPECT_NEAR(item.chave.rect.w, own.w, 2);
    // It was made on the moved frame: its middle is the texture, not the red.
    const std::uint32_t middle = item.chave.cor.pixel(kObject.x + 32 - item.chave.rect.x, kObject.y + 24 - item.chave.rect.y);
    EXPECT_LT(int((middle >> 16) & 0xff) - int(middle & 0xff), 60);

    // The leaving key is followed with damping until 0.3 s after the re-key.
    const Shift leaving = item.saindo->est;
    upkeep(item, scene(13, 4), 0.2, 3, nullptr, 0.5, *filler, reg);
    ASSERT_TRUE(item.saindo);
    EXPECT_NE(item.saindo->est.dx, leaving.dx);
    upkeep(item, scene(13, 4), 0.34, 4, nullptr, 0.5, *filler, reg);
    EXPECT_FALSE(item.saindo);

    // Far again but within the key spacing: only followed; after it, re-keyed.
    upkeep(item, scene(30, 4), 0.5, 5, nullptr, 0.5, *filler, reg);
    EXPECT_EQ(item.feitas, 2);
    upkeep(item, scene(30, 4), 0.6, 6, nullptr, 0.5, *filler, reg);
    EXPECT_EQ(item.feitas, 3);
    EXPECT_NEAR(item.chave.andou.dx, 30, 2);
}

TEST(RemovalRekey, NoNewPatchPastTheLastOrUnderAPersonOrWhenFillingFails) {
    auto filler = classicalInpainter();
    const Item start = ownItem();
    const Registration reg = phaseRegistration();
    const Image moved = scene(15, 0);

    // Exactly at the limit: 6 pixels for a 40-pixel object.
    Item item = start;
    upkeep(item, moved, 1, 1, nullptr, 0.5, *filler,
           [](const GreyPlane&, const GreyPlane&) { return std::optional<Shift>(Shift{6, 0}); });
    EXPECT_EQ(item.chave.est.dx, 6);
    EXPECT_EQ(item.feitas, 1);

    item = start;
    item.feitas = 15;
    upkeep(item, moved, 1, 2, nullptr, 0.5, *filler, reg);
    EXPECT_EQ(item.feitas, 16);  // the sixteenth patch
    item.chave.est = {20, 0};
    upkeep(item, scene(35, 0), 2, 3, nullptr, 0.5, *filler, reg);
    EXPECT_EQ(item.feitas, 16);
    EXPECT_GT(item.chave.est.dx, 10);  // only followed

    // A person over the key's place (mean at least 0.01).
    item = start;
    GreyPlane person(kW, kH);
    for (int y = 150; y < 200; ++y)
        for (int x = 200; x < 215; ++x) person.at(x, y) = 255;
    upkeep(item, withPerson(moved, 200, 215), 1, 1, &person, 0.5, *filler, reg);
    EXPECT_EQ(item.feitas, 1);
    EXPECT_NEAR(item.chave.est.dx, 15, 0.5);
    // A matte over the key's place where the frame shows what the key saw is
    // the segmenter taking the scene for a person: the patch is made again.
    item = start;
    upkeep(item, moved, 1, 1, &person, 0.5, *filler, reg);
    EXPECT_EQ(item.feitas, 2);

    // The filler throws: no re-key on this frame, the next one tries again.
    item = start;
    FailingFiller failing;
    upkeep(item, moved, 1, 2, nullptr, 0.5, failing, reg);
    EXPECT_EQ(item.feitas, 1);
    EXPECT_FALSE(item.saindo);
    upkeep(item, moved, 1.04, 3, nullptr, 0.5, *filler, reg);
    EXPECT_EQ(item.feitas, 2);
}

TEST(RemovalMembrane, GridSizes) {
    struct Case {
        double w, h;
        Grid grid;
    } cases[] = {{100, 40, {32, 13}}, {45, 64, {23, 32}}, {10, 400, {2, 32}}, {500, 500, {32, 32}}};
    for (const Case& c : cases) EXPECT_EQ(membraneGrid(c.w, c.h), c.grid) << c.w << "×" << c.h;
}

TEST(RemovalMembrane, FixedCellsClampAndEaseFreeCellsRelax) {
    const Grid grid{4, 2};
    std::vector<float> w(8, 0);
    std::vector<std::array<float, 3>> fp(8, {0, 0, 0}), pp(8, {0, 0, 0});
    // Cell 0 measures +0.2 red; cell 3 exactly at 0.33 is not fixed; cell 7 −0.05 green.
    w[0] = 1, fp[0] = {0.7f, 0.5f, 0.5f}, pp[0] = {0.5f, 0.5f, 0.5f};
    w[3] = 0.33f, fp[3] = {0.33f, 0, 0};
    w[7] = 0.5f, fp[7] = {0.25f, 0.2f, 0.25f}, pp[7] = {0.25f, 0.225f, 0.25f};
    std::optional<std::vector<float>> state;
    ASSERT_TRUE(relaxMembrane(grid, w, fp, pp, state));
    ASSERT_EQ(state->size(), 24u);
    EXPECT_FLOAT_EQ((*state)[0], 0.15f);        // 0.2 clamped
    EXPECT_NEAR((*state)[7 * 3 + 1], -0.05f, 1e-6);
    const float free = (*state)[3 * 3];         // relaxed between the fixed cells
    EXPECT_GT(free, 0.0f);
    EXPECT_LT(free, 0.15f);

    std::optional<std::vector<float>> warm = std::vector<float>(24, 0.1f);
    ASSERT_TRUE(relaxMembrane(grid, w, fp, pp, warm));
    EXPECT_FLOAT_EQ((*warm)[0], 0.125f);

    // Another length starts cold.
    std::optional<std::vector<float>> stale = std::vector<float>(9, 0.1f);
    ASSERT_TRUE(relaxMembrane(grid, w, fp, pp, stale));
    EXPECT_FLOAT_EQ((*stale)[0], 0.15f);

    // No fixed cell: nothing changes, a key without state stays without.
    std::optional<std::vector<float>> none;
    EXPECT_FALSE(relaxMembrane(grid, std::vector<float>(8, 0.33f), fp, pp, none));
    EXPECT_FALSE(none);
    std::optional<std::vector<float>> kept = std::vector<float>(24, 0.07f);
    EXPECT_FALSE(relaxMembrane(grid, std::vector<float>(8, 0), fp, pp, kept));
    EXPECT_FLOAT_EQ((*kept)[5], 0.07f);
}

TEST(RemovalGrainNoise, AmplitudeOffsetsAndFade) {
    EXPECT_EQ(grainAmplitude(0.0015, 0.5), 0);
    EXPECT_NEAR(grainAmplitude(0.01, 0.5), 0.0433, 0.0001);
    EXPECT_NEAR(grainAmplitude(0.01, 0.2), 0.1082, 0.0001);
    EXPECT_EQ(grainAmplitude(0.01, 0.01), grainAmplitude(0.01, 0.03));
    EXPECT_EQ(grainAmplitude(0.01, 0.99), grainAmplitude(0.01, 0.95));
    EXPECT_EQ(grainOffset(1), std::make_pair(563, 292));
    EXPECT_EQ(grainOffset(2), std::make_pair(513, 7));
    EXPECT_EQ(grainOffset(3), std::make_pair(463, 299));
    // Only the grain the patch lacks is added.
    EXPECT_DOUBLE_EQ(missingGrain(0.01, 0), 0.01);
    EXPECT_NEAR(missingGrain(0.01, 0.006), 0.008, 1e-12);
    EXPECT_EQ(missingGrain(0.01, 0.02), 0);
    EXPECT_DOUBLE_EQ(newKeyStrength(0), 0.05);
    EXPECT_DOUBLE_EQ(newKeyStrength(0.15), 0.5);
    EXPECT_DOUBLE_EQ(newKeyStrength(0.3), 1);
}

TEST(RemovalGrainNoise, APatchsOwnGrainIsMeasuredUnderItsFullAlpha) {
    Image patch(200, 200);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 6);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = patch.row(y) + 4 * x;
            p[0] = p[1] = p[2] = std::uint8_t(std::clamp(120 + (x < 100 ? noise(random) : 0.0), 0.0, 255.0));
            p[3] = 255;
        }
    GreyPlane left(200, 200), right(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) (x < 100 ? left : right).at(x, y) = 255;
    EXPECT_NEAR(patchGrain(patch, left), 6.0 / 255, 1.5 / 255);
    EXPECT_EQ(patchGrain(patch, right), 0);                // smooth where it covers
    EXPECT_EQ(patchGrain(patch, GreyPlane(200, 200)), 0);  // covers nothing
}

TEST(RemovalBrightness, OutsideTheMaskOrTheWholeRect) {
    Image frame(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            std::uint8_t* p = frame.row(y) + 4 * x;
            p[0] = p[1] = p[2] = x < 50 ? 51 : 204, p[3] = 255;
        }
    GreyPlane half(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x) half.at(x, y) = 255;
    EXPECT_NEAR(brightness(frame, half, {0, 0, 100, 100}), 0.2, 1e-9);
    GreyPlane most(100, 100, 255);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 100; ++y) most.at(x, y) = 0;  // 2 % uncovered
    EXPECT_NEAR(brightness(frame, most, {0, 0, 100, 100}), 0.5, 1e-9);
}

TEST(RemovalTreatment, DrawsThePatchBehindAPersonAndFadesInANewKey) {
    auto filler = classicalInpainter();
    const Item start = ownItem();
    const Image frame = scene(0, 0);

    Treatment none({}, 0.5, filler, {}, {});
    EXPECT_TRUE(none.step(frame, 0)(frame).samePixels(frame));

    // A person stands over the object's left half.
    auto person = [](const Image& f) {
        GreyPlane matte(f.width(), f.height());
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < 215; ++x) matte.at(x, y) = 255;
        return std::optional<GreyPlane>(matte);
    };
    Item noGrain = start;
    noGrain.grao = 0;
    Treatment treatment({noGrain}, 0.5, filler, person, {});
    const Image personFrame = withPerson(frame, 0, 215);
    const Image out = treatment.step(personFrame, 0)(personFrame);
    EXPECT_EQ(out.pixel(205, 150), personFrame.pixel(205, 150));  // the person's pixels stay
    const std::uint32_t covered = out.pixel(230, 150);        // the patch hides the red
    EXPECT_LT(int((covered >> 16) & 0xff) - int(covered & 0xff), 60);
    EXPECT_TRUE(treatment.items()[0].chave.membrana);       // matched, so its state exists
    EXPECT_EQ(treatment.frames(), 1);

    // A segmenter that takes the object itself for a person (the matte lies
    // over it, but the frame shows it as the key saw it) does not keep it.
    auto objectAsPerson = [](const Image& f) {
        GreyPlane matte(f.width(), f.height());
        for (int y = kObject.y - 10; y < kObject.y + kObject.h + 10; ++y)
            for (int x = kObject.x - 10; x < kObject.x + kObject.w + 10; ++x) matte.at(x, y) = 255;
        return std::optional<GreyPlane>(matte);
    };
    Treatment confused({noGrain}, 0.5, filler, objectAsPerson, {});
    const Image kept = confused.step(frame, 0)(frame);
    for (int y = kObject.y + 2; y < kObject.y + kObject.h - 2; y += 6)
        for (int x = kObject.x + 2; x < kObject.x + kObject.w - 2; x += 6) {
            const std::uint32_t p = kept.pixel(x, y);
            EXPECT_LT(int((p >> 16) & 0xff) - int(p & 0xff), 60) << x << "," << y;
        }

    // After a re-key the new key shows at 0.05 over the leaving one.
    Treatment rekeying({noGrain}, 0.5, filler, {}, {});
    const Image moved = scene(14, 0);
    const Image drawn = rekeying.step(moved, 1.0)(moved);
    ASSERT_EQ(rekeying.items()[0].feitas, 2);
    ASSERT_TRUE(rekeying.items()[0].saindo);
    const std::uint32_t hidden = drawn.pixel(kObject.x + 14 + 20, kObject.y + 20);
    EXPECT_LT(int((hidden >> 16) & 0xff) - int(hidden & 0xff), 60);
}

// Segmenting is asked for only on a frame where a key's place changed:
// elsewhere nobody can stand in front of the patch.
TEST(RemovalTreatment, SegmentsOnlyFramesWhereAKeysPlaceChanged) {
    int segmented = 0;
    auto person = [&](const Image& f) {
        ++segmented;
        GreyPlane matte(f.width(), f.height());
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < 215; ++x) matte.at(x, y) = 255;
        return std::optional<GreyPlane>(matte);
    };
    Item still = ownItem();
    still.grao = 0;
    Treatment treatment({still}, 100, classicalInpainter(), person, {});
    const Image frame = scene(0, 0);
    treatment.step(frame, 0)(frame);
    treatment.step(frame, 0.04)(frame);
    EXPECT_EQ(segmented, 0);
    const Image personFrame = withPerson(frame, 0, 215);
    const Image out = treatment.step(personFrame, 0.08)(personFrame);
    EXPECT_EQ(segmented, 1);
    EXPECT_EQ(out.pixel(205, 150), personFrame.pixel(205, 150));  // kept in front
}

// Counts the fills it hands on to the built-in filler.
class CountingFiller : public Inpainter {
public:
    Image fill(const Image& picture, const GreyPlane& hole) override {
        ++fills;
        return inner->fill(picture, hole);
    }
    Image fillAvoiding(const Image& picture, const GreyPlane& hole, const GreyPlane& avoid) override {
        ++fills;
        return inner->fillAvoiding(picture, hole, avoid);
    }
    std::shared_ptr<Inpainter> inner = classicalInpainter();
    int fills = 0;
};

TEST(RemovalTreatment, ARekeyFillsAgainOnlyWhereTheSurroundingsChanged) {
    Item start = ownItem();
    start.grao = 0;
    // The scene only moved: the patch goes where it was carried, no fill.
    auto counting = std::make_shared<CountingFiller>();
    Treatment carried({start}, 0.5, counting, {}, {});
    const Image moved = scene(14, 3);
    const Image drawn = carried.step(moved, 1.0)(moved);
    const Item& item = carried.items()[0];
    ASSERT_EQ(item.feitas, 2);
    EXPECT_EQ(counting->fills, 0);
    EXPECT_EQ(item.chave.rect, (PixelBox{start.chave.rect.x + 14, start.chave.rect.y + 3, start.chave.rect.w,
                                         start.chave.rect.h}));
    EXPECT_NEAR(item.chave.andou.dx, 14, 0.5);
    EXPECT_NEAR(item.chave.andou.dy, 3, 0.5);
    for (int y = kObject.y + 5; y < kObject.y + kObject.h - 5; y += 6)
        for (int x = kObject.x + 5; x < kObject.x + kObject.w - 5; x += 6) {
            const std::uint32_t p = drawn.pixel(x + 14, y + 3);
            EXPECT_LT(int((p >> 16) & 0xff) - int(p & 0xff), 60) << x << "," << y;
        }
    // Followed on from the new reference, the next frame stays in place.
    carried.step(scene(15, 3), 1.04);
    EXPECT_NEAR(carried.items()[0].chave.est.dx, 1, 0.5);

    // Something new beside the object: the patch is filled again.
    Image changed = moved.clone();
    for (int y = kObject.y - 20; y < kObject.y + kObject.h + 20; ++y)
        for (int x = kObject.x + kObject.w + 20; x < kObject.x + kObject.w + 40; ++x) {
            std::uint8_t* p = changed.row(y) + 4 * x;
            p[0] = p[1] = p[2] = 250;
        }
    auto refilling = std::make_shared<CountingFiller>();
    Treatment refilled({start}, 0.5, refilling, {}, {});
    refilled.step(changed, 1.0);
    EXPECT_EQ(refilled.items()[0].feitas, 2);
    EXPECT_EQ(refilling->fills, 1);
}

TEST(RemovalTreatment, TheDrawnGrainIsAQuarterMoreThanTheGrainMeasured) {
    for (const int level : {60, 128, 200}) {
        Image flat(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::uint8_t* p = flat.row(y) + 4 * x;
                p[0] = p[1] = p[2] = std::uint8_t(level), p[3] = 255;
            }
        auto filler = classicalInpainter();
        const Patch patch = makePatch(flat, objectMask(),
                                      {double(kObject.x), double(kObject.y), double(kObject.w), double(kObject.h)}, *filler);
        auto item = startItem(patch.picture, patch.alpha, patch.rect, flat);
        ASSERT_TRUE(item);
        item->grao = 0.02, item->graoDoRemendo = 0;
        Treatment treatment({*item}, 100, filler, {}, {});
        const Image out = treatment.step(flat, 0)(flat);
        const retouch::Area inside{kObject.x, kObject.y, kObject.w, kObject.h};
        const double drawn = patchGrain(retouch::cropped(out, inside), GreyPlane(kObject.w, kObject.h, 255));
        EXPECT_NEAR(drawn, 0.025, 0.005) << level;
    }
}

TEST(RemovalTreatment, GrainFollowsTheFrameCount) {
    auto filler = classicalInpainter();
    Item grainy = ownItem();
    grainy.grao = 0.02;
    grainy.brilho = 0.5;
    grainy.graoDoRemendo = 0;
    Treatment treatment({grainy}, 100, filler, {}, {});
    const Image frame = scene(0, 0);
    const Image first = treatment.step(frame, 0)(frame);
    const Image second = treatment.step(frame, 0.04)(frame);
    int differing = 0;
    for (int y = kObject.y + 10; y < kObject.y + 30; ++y)
        for (int x = kObject.x + 10; x < kObject.x + 30; ++x) differing += first.pixel(x, y) != second.pixel(x, y);
    EXPECT_GT(differing, 200);  // new grain on each frame
    // Outside the patch nothing changes.
    EXPECT_EQ(first.pixel(5, 5), frame.pixel(5, 5));
}

// The person check looks at the frames that show its 12 sample times
// (a 1 s video at 30 frames a second: frames 0, 2, 5, 7, …, 27) as a render
// hands them over, and segments only a frame whose key place changed.
TEST(RemovalPersonCheck, LooksAtTheFramesShowingItsSampleTimes) {
    const Item item = ownItem();
    const Image still = scene(0, 0);
    const Image person = withPerson(still, 0, 215);  // over the object's left half
    struct Case {
        int personOn;
        bool found;
    };
    for (const Case c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{27, true}, Case{29, false}}) {
        int segmented = 0;
        PersonCheck check({item}, 1.0, 1.0 / 30, phaseRegistration(), [&](const Image& f) {
            ++segmented;
            GreyPlane matte(f.width(), f.height());
            for (int y = 0; y < f.height(); ++y)
                for (int x = 0; x < 215; ++x) matte.at(x, y) = 255;
            return std::optional<GreyPlane>(matte);
        });
        int foundOn = -1;
        for (int i = 0; i < 30 && foundOn < 0; ++i)
            if (check.look(i == c.personOn ? person : still, i / 30.0)) foundOn = i;
        EXPECT_EQ(foundOn, c.found ? c.personOn : -1) << c.personOn;
        EXPECT_EQ(segmented, c.found ? 1 : 0) << c.personOn;
        EXPECT_TRUE(check.done()) << c.personOn;
    }
}

}  // namespace
}  // namespace tovik::tools::removal
