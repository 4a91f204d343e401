/*
 * Checks how colour settings and video effects turn into picture filters. One half builds still
 * chains: colorFilters and lookFilter map a ColorAdjust to an ordered list of filters, with a look
 * or a LUT file as a colour cube at the end. The other half builds tracks over time: effectTracks
 * reads a project's clips and yields named tracks whose keys hold one filter input, which valueAt
 * and at read at a given second. effectSpecs lists the filters of one effect with their on and off
 * values, which the track tests and the still version, effectFilters, are checked against.
 */
#include "compose/filters.h"
#include "compose/time_base.h"

#include "compose_fixture.h"
#include "document/color_adjust.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>

namespace tovik::Composer {
namespace {

using compose_test::clip;
using compose_test::project;

// Reduces a chain to its kinds, so that a single comparison checks both how many filters there are
// and their order. The inputs are checked separately.
std::vector<FilterKind> kinds(const std::vector<Filter>& fs) {
    std::vector<FilterKind> out;
    for (const Filter& f : fs) out.push_back(f.kind);
    return out;
}

// Returns a reference into the vector passed in, so the vector must outlive it. Callers therefore
// keep the chain in a named variable rather than passing the result of colorFilters directly. A
// missing kind throws, which gtest reports as a failure.
const Filter& find(const std::vector<Filter>& fs, FilterKind k) {
    for (const Filter& f : fs)
        if (f.kind == k) return f;
    throw std::runtime_error("no such filter");
}

TEST(ColorFilters, noAdjustmentOrTheNeutralOneGivesNoFilters) {
    EXPECT_TRUE(colorFilters(std::nullopt).empty());
    EXPECT_TRUE(colorFilters(ColorAdjust()).empty());
    // A background is blurred first and darkened second, even with default arguments, so its chain
    // is not empty where the colour chain is.
    EXPECT_EQ(kinds(backgroundFilters({})), (std::vector{FilterKind::gaussianBlur, FilterKind::colorControls}));
    EXPECT_EQ(backgroundFilters({})[0].input("inputRadius", 0), 12);
    EXPECT_EQ(backgroundFilters({})[1].input("inputBrightness", 0), -0.12);
}

TEST(ColorFilters, theMatrixCarriesWarmthTintAndFade) {
    struct Case {
        const char* what;
        ColorAdjust adjust;
        double r, g, b, bias;
    };
    // Warmth moves red and blue apart by 0.12 per unit: 0.5 gives 1.06 and 0.94. Tint works
    // against green, so -1 raises it to 1.08. A full fade scales by 0.84 and adds 0.16, which
    // lifts black to 0.16 while white stays at 0.84 + 0.16 = 1. Tint and fade multiply: green
    // becomes 1.08 × 0.84 = 0.9072.
    ColorAdjust warm, faded, tinted, both;
    warm.warmth = 0.5;
    faded.fade = 1;
    tinted.tint = -1;
    both.tint = -1, both.fade = 1;
    for (const Case& c : {Case{"warmth 0.5", warm, 1.06, 1, 0.94, 0}, Case{"fade 1", faded, 0.84, 0.84, 0.84, 0.16},
                          Case{"tint -1", tinted, 1, 1.08, 1, 0}, Case{"tint and fade", both, 0.84, 1.08 * 0.84, 0.84, 0.16}}) {
        SCOPED_TRACE(c.what);
        auto fs = colorFilters(c.adjust);
        // An assertion rather than an expectation, because the lines below index both filters.
        ASSERT_EQ(kinds(fs), (std::vector{FilterKind::colorControls, FilterKind::colorMatrix}));
        // The second argument, 9, differs from each expected value here, so it cannot be what
        // satisfies a check.
        EXPECT_EQ(fs[0].input("inputBrightness", 9), 0);
        EXPECT_EQ(fs[0].input("inputContrast", 9), 1);
        EXPECT_EQ(fs[0].input("inputSaturation", 9), 1);
        EXPECT_NEAR(fs[1].input("r", 9), c.r, 1e-12);
        EXPECT_NEAR(fs[1].input("g", 9), c.g, 1e-12);
        EXPECT_NEAR(fs[1].input("b", 9), c.b, 1e-12);
        EXPECT_NEAR(fs[1].input("bias", 9), c.bias, 1e-12);
    }
}

TEST(ColorFilters, optionalFieldsAddTheirFiltersInOrder) {
    ColorAdjust a;
    a.exposure = 0;  // set but zero: no exposure filter, yet not neutral
    EXPECT_EQ(kinds(colorFilters(a)), (std::vector{FilterKind::colorControls, FilterKind::colorMatrix}));

    ColorAdjust h;
    // Highlights are inverted on the way in: 0.3 becomes an amount of 1 - 0.3 = 0.7. The shadow
    // half of the same filter keeps its neutral 0.
    h.highlights = 0.3;
    const auto hf = colorFilters(h);
    const Filter& hs = find(hf, FilterKind::highlightShadow);
    EXPECT_DOUBLE_EQ(hs.input("inputHighlightAmount", 9), 0.7);
    EXPECT_EQ(hs.input("inputShadowAmount", 9), 0);
    ColorAdjust s;
    s.shadows = 0.4;
    const auto sf = colorFilters(s);
    const Filter& ss = find(sf, FilterKind::highlightShadow);
    // With shadows alone the highlight amount must be 1, its neutral value, and not 0.
    EXPECT_EQ(ss.input("inputHighlightAmount", 9), 1);
    EXPECT_EQ(ss.input("inputShadowAmount", 9), 0.4);

    ColorAdjust all;
    all.exposure = 1, all.shadows = 0.2, all.sharpen = 0.5, all.vignette = 0.5;
    auto fs = colorFilters(all);
    // Exposure and shadows come before the two base filters, sharpening and vignette after them.
    // The order is fixed by colorFilters and has nothing to do with which field was set.
    EXPECT_EQ(kinds(fs), (std::vector{FilterKind::exposure, FilterKind::highlightShadow, FilterKind::colorControls,
                                      FilterKind::colorMatrix, FilterKind::sharpenLuminance, FilterKind::vignette}));
    // Sharpen is scaled by 1.5 (0.5 gives 0.75) and vignette by 2 (0.5 gives 1.0).
    EXPECT_EQ(fs[4].input("inputSharpness", 0), 0.75);
    EXPECT_EQ(fs[5].input("inputIntensity", 0), 1.0);
    EXPECT_EQ(fs[5].input("inputRadius", 0), 1.6);

    ColorAdjust off;
    // Sharpen at zero and a negative vignette add no filter of their own, yet being set is enough
    // to bring in the two base filters.
    off.sharpen = 0, off.vignette = -0.5;
    EXPECT_EQ(kinds(colorFilters(off)), (std::vector{FilterKind::colorControls, FilterKind::colorMatrix}));
}

TEST(ColorFilters, aValueThatIsNotANumberCountsAsNeutral) {
    ColorAdjust a;
    // NaN compares unequal to everything, so a plain test against the neutral value would take it
    // for a real setting. Saturation must come out as 1, the red factor as 1 despite the infinite
    // warmth, and no exposure filter may appear.
    a.saturation = std::numeric_limits<double>::quiet_NaN();
    a.warmth = std::numeric_limits<double>::infinity();
    a.exposure = std::numeric_limits<double>::quiet_NaN();
    auto fs = colorFilters(a);
    ASSERT_EQ(kinds(fs), (std::vector{FilterKind::colorControls, FilterKind::colorMatrix}));
    EXPECT_EQ(fs[0].input("inputSaturation", 9), 1);
    EXPECT_EQ(fs[1].input("r", 9), 1);
}

TEST(LookFilter, theBuiltInCubesMapBlackGreyAndWhiteAsDesigned) {
    struct Case {
        const char* name;
        std::array<float, 3> black, grey, white;
    };
    for (const Case& c : {Case{"cinema", {0, 0, 0.0184f}, {0.5056f, 0.5168f, 0.5f}, {1, 1, 0.9816f}},
                          Case{"dourado", {0.08f, 0.04f, 0}, {0.565f, 0.525f, 0.455f}, {1, 1, 0.93f}},
                          Case{"vintage", {0.11f, 0.08f, 0.08f}, {0.54f, 0.5f, 0.48f}, {0.97f, 0.92f, 0.88f}}}) {
        SCOPED_TRACE(c.name);
        auto cube = lookCube(c.name, 3);  // nodes 0, 0.5 and 1
        ASSERT_TRUE(cube);
        // Entries are three floats each, with red varying fastest, then green, then blue. The
        // middle node of a 3 × 3 × 3 cube is entry 1 × 9 + 1 × 3 + 1 = 13, so its floats start at
        // 39. White is the last entry, three floats from the end.
        const size_t grey = ((1 * 3 + 1) * 3 + 1) * 3, white = cube->size() - 3;
        for (int ch = 0; ch < 3; ++ch) {
            // The tolerance is half a unit in the fourth decimal, the precision to which the
            // expected colours are written.
            EXPECT_NEAR((*cube)[size_t(ch)], c.black[size_t(ch)], 5e-5);
            EXPECT_NEAR((*cube)[grey + size_t(ch)], c.grey[size_t(ch)], 5e-5);
            EXPECT_NEAR((*cube)[white + size_t(ch)], c.white[size_t(ch)], 5e-5);
        }
    }
    // An unknown name gives no cube at all, not an identity cube.
    EXPECT_FALSE(lookCube("sepia", 16));
}

TEST(LookFilter, aLutFileWinsOverTheLookAndTheAmountBlendsTowardTheIdentity) {
    ColorAdjust a;
    a.look = "dourado";
    a.amount = 0.5;
    auto f = lookFilter(a);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, FilterKind::colorCube);
    EXPECT_EQ(f->cubeSize, 16);
    // Black in dourado is (0.08, 0.04, 0) and in the identity (0, 0, 0), so half strength lands
    // midway at (0.04, 0.02, 0).
    EXPECT_NEAR((*f->cube)[0], 0.04, 1e-6);
    EXPECT_NEAR((*f->cube)[1], 0.02, 1e-6);
    EXPECT_NEAR((*f->cube)[2], 0, 1e-6);
    // An amount below zero is held at zero. Carried through the blend as it is, -1 would give
    // -0.08 for the first float.
    a.amount = -1;
    EXPECT_NEAR((*lookFilter(a)->cube)[0], 0, 1e-7);  // the identity

    // A look alone: neutral controls and matrix, then the look last.
    ColorAdjust only;
    only.look = "vintage";
    EXPECT_EQ(kinds(colorFilters(only)), (std::vector{FilterKind::colorControls, FilterKind::colorMatrix, FilterKind::colorCube}));
    only.look = "noir";  // a photo effect: our own cube, at full strength whatever the amount
    only.amount = 0.2;
    EXPECT_EQ(kinds(colorFilters(only)), (std::vector{FilterKind::colorControls, FilterKind::colorMatrix, FilterKind::colorCube}));
    {
        auto noir = lookFilter(only);
        // Floats 3 to 5 are the second entry: red one step up, green and blue at zero.
        const auto& cube = *noir->cube;
        // Red in, grey out: the noir look has no colour.
        EXPECT_NEAR(cube[3], cube[4], 1e-6);
        EXPECT_NEAR(cube[4], cube[5], 1e-6);
        // Each of these names must give a cube of its own. The digest stands in for comparing the
        // whole table, and each one is compared with noir only.
        for (const char* name : {"fade", "instant", "chrome", "process", "transfer", "tonal"}) {
            only.look = name;
            auto f = lookFilter(only);
            ASSERT_TRUE(f) << name;
            EXPECT_NE(f->cubeDigest, noir->cubeDigest) << name;
        }
        only.amount.reset();
    }
    // An unknown look adds no cube, but the setting still makes the adjustment non-neutral, so the
    // two base filters appear.
    only.look = "sepia";
    EXPECT_EQ(kinds(colorFilters(only)), (std::vector{FilterKind::colorControls, FilterKind::colorMatrix}));

    // A size-2 table that swaps red and blue, with a title and a comment.
    const std::string path = ::testing::TempDir() + "troca.cube";
    {
        // The stream lives in its own block so that it is closed, and the file fully written,
        // before lookFilter opens it.
        std::ofstream out(path);
        out << "TITLE \"troca\"\n# swap\nLUT_3D_SIZE 2\n";
        // Red is the innermost loop because a cube file lists red fastest. The second row, for
        // input (1, 0, 0), is therefore written as 0 0 1, which is what floats 3 to 5 are checked
        // for below.
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r) out << b << " " << g << " " << r << "\n";
    }
    ColorAdjust lut;
    lut.lut = path;
    lut.look = "cinema";
    std::vector<std::string> leftOut;
    auto swapped = lookFilter(lut, &leftOut);
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(leftOut.empty());
    // Size 2 can only come from the file, since the built-in looks are made with 16 nodes a side.
    // That shows the LUT won over cinema.
    EXPECT_EQ(swapped->cubeSize, 2);
    EXPECT_EQ((*swapped->cube)[3], 0);  // red (1, 0, 0) maps to blue
    EXPECT_EQ((*swapped->cube)[5], 1);
    lut.lut = path + ".missing";  // unreadable: the look instead, and said
    EXPECT_EQ(lookFilter(lut, &leftOut)->cubeSize, 16);
    // The message gives the file name without its folder, and it is appended to the list the
    // caller passed, which was still empty after the successful read.
    EXPECT_EQ(leftOut, std::vector<std::string>{"A LUT troca.cube.missing não pôde ser lida e ficou fora do vídeo."});

    // A table with an entry that is no number is unreadable: the look, or
    // with none the picture stays as it is (a nan would black it out).
    for (const char* entry : {"nan 0 0", "0 -nan 0", "0 0 inf", "-inf 1 1", "NAN 0 0"}) {
        const std::string broken = ::testing::TempDir() + "quebrada.cube";
        {
            std::ofstream out(broken);
            out << "LUT_3D_SIZE 2\n" << entry << "\n";
            // A size-2 cube needs 2 × 2 × 2 = 8 rows. One bad row and seven good ones make the
            // count right, so the non-finite number is the one thing wrong with the table.
            for (int i = 1; i < 8; ++i) out << "0.5 0.5 0.5\n";
        }
        ColorAdjust bad;
        bad.lut = broken;
        // The list still holds the message from the previous read, and the count below must be
        // this read's alone.
        leftOut.clear();
        EXPECT_FALSE(colorFilters(bad, &leftOut).empty()) << entry;  // the rest of the chain stays
        EXPECT_EQ(leftOut.size(), 1u) << entry;
        // The list of messages is optional: the table is refused just the same without one.
        EXPECT_FALSE(lookFilter(bad)) << entry;
        bad.look = "cinema";
        EXPECT_EQ(lookFilter(bad)->cubeSize, 16) << entry;
    }
}

TEST(ColorFilters, theBackgroundScaleMakesTheContentCoverTheFrame) {
    // The larger of the two ratios wins: the width needs 1080 / 1080 = 1, the height 1920 / 608 ≈
    // 3.158.
    EXPECT_NEAR(backgroundScale({0, 656, 1080, 608}, {1080, 1920}), 1920.0 / 608, 1e-12);
    EXPECT_NEAR(backgroundScale({0, 656, 1080, 608}, {1080, 1920}), 3.158, 0.001);
    EXPECT_EQ(backgroundScale({0, 0, 1080, 1920}, {1080, 1920}), 1);
    // An empty rectangle gives 1 instead of a division by zero.
    EXPECT_EQ(backgroundScale({0, 0, 0, 0}, {1080, 1920}), 1);
}

// Returns a pointer into the vector, so it is valid only while the vector lives unchanged, or null
// when no track has that name.
const EffectTrack* named(const std::vector<EffectTrack>& ts, const std::string& name) {
    for (const EffectTrack& t : ts)
        if (t.name == name) return &t;
    return nullptr;
}

TEST(EffectTracks, aSteadyEffectHoldsItsOnValueOverItsClip) {
    EXPECT_TRUE(effectTracks(project({}), {1080, 1920}).empty());
    Clip a = clip(0, 2), b = clip(2, 3);
    a.effect = VideoEffect::bw;
    auto ts = effectTracks(project({a, b}), {1080, 1920});
    ASSERT_EQ(ts.size(), 1u);
    EXPECT_EQ(ts[0].name, "fxBW");
    EXPECT_EQ(ts[0].filter.input("inputSaturation", 9), 1);  // made at the off value
    ASSERT_EQ(ts[0].keys.size(), 4u);
    // The value is saturation, so on is 0 and off is 1. The effect holds until 1 ms before the cut
    // at 2 and is off from 1.9995, so the next clip's first frame at 2 is already plain. The last
    // key carries the off value to the end of the project at 3.
    const std::pair<double, double> want[] = {{0, 0}, {1.999, 0}, {1.9995, 1}, {3, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(ts[0].keys[size_t(i)].first, want[i].first, 1e-9);
        EXPECT_EQ(ts[0].keys[size_t(i)].second, want[i].second);
    }
    EXPECT_EQ(ts[0].at(1).input("inputSaturation", 9), 0);
    EXPECT_EQ(ts[0].at(2.5).input("inputSaturation", 9), 1);
}

// Every steady filter of every effect is on from a clip's first frame to its
// last, also across a cut to a clip of the same effect, and off on the
// frames of the clips around them; at 30 and 24 frames a second, with cuts
// on a frame and between frames.
TEST(EffectTracks, anEffectCoversItsClipsFirstAndLastFrames) {
    // At 30 frames a second 1.2, 2.5 and 3.1 fall exactly on frames 36, 75 and 93, while at 24
    // only 2.5 does. No cut of the second row falls on a frame at either rate.
    const double cuts[][4] = {{1.2, 2.5, 3.1, 4}, {1.23, 2.4567, 3.01, 4}};
    for (const FrameRate rate : {FrameRate{30, 1}, FrameRate{24, 1}})
        for (const auto& at : cuts)
            for (const auto& c : kVideoEffectCases) {
                // Each clip starts where the one before it ends, so source times and timeline
                // times are the same here. The middle two share the effect and the outer two have
                // none.
                Clip a = clip(0, at[0]), b = clip(at[0], at[1]), d = clip(at[1], at[2]), e = clip(at[2], at[3]);
                b.effect = d.effect = c.value;
                const auto ts = effectTracks(project({a, b, d, e}), {1080, 1920});
                // The frame showing at an exact time, and the first one at or after it.
                auto first = [&](double t) { return frameTime(framesBefore(ticks(t), rate), rate); };
                // The number of frames before t is also the index of the first frame at or after
                // t, and one less is the frame still showing just before it. For a cut at 1.23 and
                // 30 frames a second, 36.9 frames in, these are frames 37 and 36.
                auto last = [&](double t) { return frameTime(framesBefore(ticks(t), rate) - 1, rate); };
                for (const EffectSpec& spec : effectSpecs(c.value, {1080, 1920})) {
                    if (rhythmOf(spec.name)) continue;  // pulses start from their low point
                    const EffectTrack* t = named(ts, spec.name);
                    ASSERT_NE(t, nullptr) << spec.name;
                    const std::string where = std::string(c.name) + " " + spec.name + " " + std::to_string(at[0]);
                    // The last frame of the first effect clip and the first frame of the second
                    // are both tested, so a dip to the off value at their shared cut would be
                    // caught.
                    for (Ticks on : {first(at[0]), last(at[1]), first(at[1]), last(at[2])})
                        EXPECT_NEAR(t->valueAt(seconds(on)), spec.on, 1e-9) << where << " at tick " << on;
                    for (Ticks off : {last(at[0]), first(at[2])})
                        EXPECT_NEAR(t->valueAt(seconds(off)), spec.off, 1e-9) << where << " at tick " << off;
                }
            }
}

TEST(EffectTracks, tracksAreSortedByCodePointAndSharedBetweenClips) {
    Clip a = clip(0, 1), b = clip(1, 2), c = clip(2, 3);
    // Three clips with effects give two tracks, as the two black-and-white clips share one. The
    // names first differ at their fourth letter, where W sorts before e.
    a.effect = VideoEffect::lightBeat, b.effect = VideoEffect::bw, c.effect = VideoEffect::bw;
    auto ts = effectTracks(project({a, b, c}), {1080, 1920});
    ASSERT_EQ(ts.size(), 2u);
    EXPECT_EQ(ts[0].name, "fxBW");  // upper case before lower case
    EXPECT_EQ(ts[1].name, "fxBeat");
    // Two adjacent steady clips: the equal boundary times move apart by 0.0001 s.
    for (size_t i = 1; i < ts[0].keys.size(); ++i) EXPECT_GT(ts[0].keys[i].first, ts[0].keys[i - 1].first);
}

TEST(EffectTracks, aBeatPulsesEveryHalfSecond) {
    Clip a = clip(0, 2);
    a.effect = VideoEffect::lightBeat;
    auto ts = effectTracks(project({a}), {1080, 1920});
    ASSERT_EQ(ts.size(), 1u);
    // A pulse starts 1 ms after each half second and peaks 0.25 s later: 0.001 is low, 0.251 is at
    // 0.9, 0.501 is low again. On a straight ramp from 0 s the first sample would be 0.9 / 251 ≈
    // 0.0036, hence the tolerance of 0.005.
    for (double start : {0.001, 0.501, 1.001, 1.501}) {
        EXPECT_NEAR(ts[0].valueAt(start), 0, 0.005) << start;  // the first pulse starts at the 0 s key
        EXPECT_NEAR(ts[0].valueAt(start + 0.25), 0.9, 1e-9) << start;
    }
    EXPECT_NEAR(ts[0].valueAt(1.999), 0, 1e-9);

    // Four milliseconds leave no room for a pulse, so the track holds the on value.
    Clip tiny = clip(0, 0.004);
    tiny.effect = VideoEffect::lightBeat;
    EXPECT_EQ(effectTracks(project({tiny}), {1080, 1920})[0].valueAt(0.002), 0.9);  // steady instead of pulses
}

TEST(EffectTracks, adjustmentsAnimationsAndTransitionsAddTheirTracks) {
    Clip a = clip(0, 1), b = clip(1, 2);
    a.ajuste = AjusteTrecho{};
    a.ajuste->saturacao = 0;
    a.transition = Transition::glitch;  // first clip: no transition
    b.transition = Transition::blur;
    b.animIn = ClipAnimation::blur;
    // Longer than the clip itself, so the animation is cut to half the clip: 0.5 s from its start
    // at 1. At 1.25 it is halfway from 30 to 0, which gives 15.
    b.animTime = 2;
    auto ts = effectTracks(project({a, b}), {1080, 1920});
    std::vector<std::string> names;
    for (const EffectTrack& t : ts) names.push_back(t.name);
    // The glitch of the first clip leaves no track, and the rest come sorted by name, whichever
    // clip they belong to.
    EXPECT_EQ(names, (std::vector<std::string>{"ajSaturacao", "anBlur", "trBlur"}));
    EXPECT_EQ(named(ts, "ajSaturacao")->valueAt(0.5), 0);
    // The blur transition is at its strongest exactly on the cut.
    EXPECT_NEAR(named(ts, "trBlur")->valueAt(1), 26, 1e-6);
    EXPECT_NEAR(named(ts, "anBlur")->valueAt(1.25), 15, 0.01);  // 30 → 0 over half the clip
}

TEST(EffectTracks, pointsThatAreNotNumbersAreLeftOut) {
    Clip a = clip(0, 1), b = clip(1, 2);
    a.animIn = ClipAnimation::blur;
    // The bad number is a time in one clip and a value in the other, so both halves of a key are
    // put to the test.
    a.animTime = std::numeric_limits<double>::quiet_NaN();
    b.ajuste = AjusteTrecho{};
    b.ajuste->brilho = std::numeric_limits<double>::infinity();
    auto ts = effectTracks(project({a, b}), {1080, 1920});
    for (const EffectTrack& t : ts)
        for (const auto& [time, value] : t.keys) {
            EXPECT_TRUE(std::isfinite(time)) << t.name;
            EXPECT_TRUE(std::isfinite(value)) << t.name;
        }
}

TEST(EffectSpecs, distortionsAreCentredAndSizedByTheFrame) {
    auto specs = effectSpecs(VideoEffect::twirl, {1080, 1920});
    ASSERT_EQ(specs.size(), 1u);
    // The centre is half the frame in each direction, and the radius is half the width.
    EXPECT_EQ(specs[0].filter.center->x, 540);
    EXPECT_EQ(specs[0].filter.center->y, 960);
    EXPECT_EQ(specs[0].filter.input("inputRadius", 0), 540);
    // An effect without filters gives an empty list, not an error, so a caller must not index the
    // result unchecked.
    EXPECT_TRUE(effectSpecs(VideoEffect::shake, {1080, 1920}).empty());
    auto cyber = effectSpecs(VideoEffect::cyber, {1080, 1920});
    ASSERT_EQ(cyber.size(), 3u);
    EXPECT_EQ(cyber[0].on, -0.9);
    EXPECT_EQ(cyber[1].on, 0.9);
    EXPECT_EQ(cyber[2].on, 0.5);
}

// A still has no time to animate over, so effectFilters sets the key input of each spec straight
// to its on value. The order must match effectSpecs, since filters are applied one after another.
TEST(EffectFilters, aStillGetsEachFilterAtItsOnValueInListedOrder) {
    auto specs = effectSpecs(VideoEffect::cyber, {360, 640});
    auto filters = effectFilters(VideoEffect::cyber, {360, 640});
    ASSERT_EQ(filters.size(), specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(filters[i].kind, specs[i].filter.kind) << i;
        EXPECT_EQ(filters[i].input(specs[i].key, -99), specs[i].on) << i;
    }
    // The geometry follows the frame passed in: half of 360 is 180.
    EXPECT_EQ(effectFilters(VideoEffect::twirl, {360, 640})[0].center->x, 180);
    EXPECT_TRUE(effectFilters(VideoEffect::kenBurns, {360, 640}).empty());
}

}  // namespace
}  // namespace tovik::Composer
