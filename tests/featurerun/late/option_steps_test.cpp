// The option blocks and the looks: what each flag sets on the project, its
// overlays and clips, and the values that do not read.
#include "document/caption_style.h"
#include "document/text_presets.h"
#include "editor/timeline.h"
#include "late_fixture.h"

#include <algorithm>

namespace tovik::featurerun::testing {
namespace {

// A text, a media, a shape and a zoom overlay, in that order.
Project withOverlays() {
    // The tests address these overlays by index, 0 text, 1 media, 2 shape and 3 zoom, so a new
    // overlay belongs at the end of the list.
    Project p = cutProject();
    Overlay text = textOverlay("Compre agora");
    // The text starts with a loop and an opacity, so a test can tell a field the step cleared from
    // one it left alone.
    text.loop = LoopAnimation::pulse, text.opacity = 0.3;
    Overlay media;
    media.kind = Overlay::Kind::media, media.media = other();
    Overlay shape;
    shape.kind = Overlay::Kind::shape;
    Overlay zoom;
    zoom.kind = Overlay::Kind::zoom;
    p.overlays = {text, media, shape, zoom};
    return p;
}

using OptionSteps = LateSteps;

// One run per value. The text overlay begins without an x, so an empty optional in the table means
// that nothing was stored.
TEST_F(OptionSteps, DecimalsThatDoNotReadOrAreNotFiniteLeaveTheTextPositionAlone) {
    struct Case {
        std::string value;
        std::optional<double> x;
    };
    // A decimal comma does not read, and neither does 1e999, which is beyond the range of a
    // double. A negative such as -3 is stored as it is, with no clamping to the picture.
    const Case cases[] = {{"0.25", 0.25}, {"-3", -3.0},          {"0,5", std::nullopt}, {"nan", std::nullopt},
                          {"inf", std::nullopt}, {"1e999", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt}};
    for (const Case& c : cases) {
        LateRun r({"--texto-x", c.value}, withOverlays());
        r.ok(textXStep);
        EXPECT_EQ(r.project().overlays[0].x, c.x) << c.value;
        // The media, the shape and the zoom must not take the position, whether or not the value
        // read.
        for (size_t i = 1; i < 4; ++i) EXPECT_EQ(r.project().overlays[i].x, std::nullopt);
    }
}

// All the options go in one run, so the test also shows that they do not disturb each other on the
// way to the project, its music and the media overlay.
TEST_F(OptionSteps, MediaWindowSetsEveryMediaOverlayAndTheProjectSwitches) {
    Project p = withOverlays();
    // The music has to be there beforehand, because its start is a field of the music entry and
    // the step creates no entry for it.
    p.music = Music{Url::file("/tmp/late/m.wav"), 0.15};
    // The value -3 begins with a dash and is still taken as the value of the flag before it.
    // --chroma and --pessoa stand here without a value of their own.
    LateRun r({"--podcast", "--musica-inicio", "-3", "--chroma", "--janela-formato", "heart", "--borda", "roxo", "--pessoa",
               "--janela-girar", "12.5"},
              p);
    r.ok(mediaWindowStep);
    const Project& after = r.project();
    EXPECT_EQ(after.podcast, true);
    EXPECT_EQ(after.music->start, -3.0);
    const Overlay& media = after.overlays[1];
    // With no colour given after --chroma, this green is what the overlay gets.
    EXPECT_EQ(media.chroma, "#00FF00");
    EXPECT_EQ(media.cutPerson, true);
    EXPECT_EQ(media.windowShape, WindowShape::heart);
    EXPECT_EQ(media.borderColor, "roxo");  // stored as given
    EXPECT_EQ(media.rotation, 12.5);
    // The text, shape and zoom overlays must come out with all five window fields unset.
    for (size_t i : {0, 2, 3}) {
        const Overlay& o = after.overlays[i];
        EXPECT_TRUE(!o.chroma && !o.cutPerson && !o.windowShape && !o.borderColor && !o.rotation) << i;
    }
    EXPECT_TRUE(r.lines.empty());
}

TEST_F(OptionSteps, MediaWindowValuesThatDoNotNameOrReadChangeNothing) {
    Project p = withOverlays();
    // The star and the angle are set first, so that a value that does not read would show if it
    // cleared the field instead of leaving it.
    p.overlays[1].windowShape = WindowShape::star, p.overlays[1].rotation = 4;
    // Shape names match by exact case, so Circle is not taken as a shape. The music start is a
    // good number here, but the project has no music to carry it.
    LateRun r({"--janela-formato", "Circle", "--janela-girar", "nan", "--musica-inicio", "2"}, p);
    r.ok(mediaWindowStep);
    EXPECT_EQ(r.project(), p);  // no music: its start is not made up either
}

// Unlike the window options, these two fields are overwritten even when their flags are missing:
// the pulse and the 0.3 from withOverlays must be gone in the first row, where no flag is given.
TEST_F(OptionSteps, LoopAndOpacityAreAlwaysWrittenOnTexts) {
    struct Case {
        std::vector<std::string> flags;
        std::optional<LoopAnimation> loop;
        std::optional<double> opacity;
    };
    // An empty optional means the field ends up cleared. Pulse with a capital and 0,5 with a comma
    // both clear what was there, while -1 reads as a number and is stored without a range check.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{"--loop", "float", "--opacidade", "0.5"}, LoopAnimation::float_, 0.5},
        {{"--loop", "Pulse", "--opacidade", "0,5"}, std::nullopt, std::nullopt},
        {{"--opacidade", "-1"}, std::nullopt, -1.0},
        {{"--opacidade", "nan"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        LateRun r(c.flags, withOverlays());
        r.ok(clipOptionsStep);
        EXPECT_EQ(r.project().overlays[0].loop, c.loop);
        EXPECT_EQ(r.project().overlays[0].opacity, c.opacity);
        // Without --movimento the step writes no keyframes.
        EXPECT_EQ(r.project().overlays[0].keys, std::nullopt);
        EXPECT_EQ(r.project().overlays[2].loop, std::nullopt);  // a shape keeps what it has
    }
}

TEST_F(OptionSteps, TheMotionPathGoesOnTextsOnly) {
    LateRun r({"--movimento"}, withOverlays());
    r.ok(clipOptionsStep);
    // The path is fixed and takes nothing from the command line, so both keyframes are compared
    // value for value.
    const std::vector<Keyframe> path{{0.2, 0.25, 0.85, 1.0}, {1.8, 0.7, 0.45, 1.6}};
    EXPECT_EQ(r.project().overlays[0].keys, path);
    EXPECT_EQ(r.project().overlays[1].keys, std::nullopt);
}

// The colour is replaced as a whole, not merged: naming a look or a LUT drops the earlier
// adjustments, while a strength alone has nothing to act on and changes nothing.
TEST_F(OptionSteps, ALookOrALutReplacesTheColourAndTheLutWins) {
    struct Case {
        std::vector<std::string> flags;
        std::optional<std::string> look, lut;
        std::optional<double> amount;
        bool replaced;
    };
    // In the third row both a look and a LUT are named: the LUT is kept and the look stays empty.
    // Its strength x does not read, so the amount is left unset without spoiling the LUT.
    const Case cases[] = {
        {{"--filtro", "teal"}, "teal", std::nullopt, std::nullopt, true},
        {{"--filtro", "teal", "--forca", "0.4"}, "teal", std::nullopt, 0.4, true},
        {{"--filtro", "teal", "--lut", "/tmp/a.cube", "--forca", "x"}, std::nullopt, "/tmp/a.cube", std::nullopt, true},
        {{"--forca", "0.4"}, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Project p = withOverlays();
        // These values differ from a default ColorAdjust, so any of them left behind after a
        // replacement makes the comparison fail.
        p.color = ColorAdjust{0.05, 1.1, 1.2, -0.1};  // the automatic colour before
        LateRun r(c.flags, p);
        r.ok(clipOptionsStep);
        if (!c.replaced) {
            EXPECT_EQ(r.project().color, p.color);
            continue;
        }
        // Starting from a default ColorAdjust states that only look, LUT and amount may be set
        // after a replacement.
        ColorAdjust expected;
        expected.look = c.look, expected.lut = c.lut, expected.amount = c.amount;
        EXPECT_EQ(r.project().color, expected);
    }
}

// The effect goes on the project, while the mirror and the turns go on every clip, the one from
// b.mp4 included.
TEST_F(OptionSteps, VoiceEffectMirrorAndTurns) {
    struct Case {
        std::vector<std::string> flags;
        std::optional<VoiceEffect> effect;
        std::optional<bool> flip;
        std::optional<int> turns;
    };
    // Turns must read as a whole number, so 1.5 is refused, but the count is stored as given: 5 is
    // not reduced to 1 and -1 stays negative. A plus sign is accepted. The last count does not fit
    // a 32-bit int.
    const Case cases[] = {
        {{"--voz-efeito", "robot", "--espelhar", "--girar", "5"}, VoiceEffect::robot, true, 5},
        {{"--voz-efeito", "Robot", "--girar", "1.5"}, std::nullopt, std::nullopt, std::nullopt},
        {{"--girar", "-1"}, std::nullopt, std::nullopt, -1},
        {{"--girar", "+2"}, std::nullopt, std::nullopt, 2},
        {{"--girar", "99999999999"}, std::nullopt, std::nullopt, std::nullopt},  // no quarter-turn count that large
    };
    for (const Case& c : cases) {
        LateRun r(c.flags, withOverlays());
        r.ok(clipOptionsStep);
        EXPECT_EQ(r.project().voiceFX, c.effect);
        for (const Clip& clip : r.project().clips) {
            EXPECT_EQ(clip.flip, c.flip);
            // The message prints the second flag, so each row of the table needs at least two
            // entries.
            EXPECT_EQ(clip.turns, c.turns) << c.flags[1];
        }
    }
}

using TextStyle = LateSteps;

// Two things are shown: which indexes name a preset, and that a single option given with a preset
// has the last word.
TEST_F(TextStyle, ThePresetOfTheIndexThenTheSingleOptionsOverIt) {
    struct Case {
        std::string index;
        std::optional<long long> preset;
    };
    // The presets run from 0 to 17. One past the end, a negative and a fraction all leave the text
    // as it was.
    const Case cases[] = {{"0", 0}, {"17", 17}, {"+3", 3}, {"18", std::nullopt}, {"-1", std::nullopt},
                          {"2.5", std::nullopt}};
    const Project before = withOverlays();
    for (const Case& c : cases) {
        LateRun r({"--estilo-texto", c.index}, before);
        r.ok(textStyleStep);
        Overlay expected = before.overlays[0];
        // The expected text is made by applying the same preset to a copy. The pointer is only
        // followed for rows that name an existing index.
        if (c.preset) TextPreset::at(*c.preset)->apply(expected);
        EXPECT_EQ(r.project().overlays[0], expected) << c.index;
        EXPECT_EQ(r.project().overlays[1], before.overlays[1]) << c.index;  // a media overlay takes no style
    }
    // Preset 10 comes first, then weight and shadow colour over it. Applied in the other order,
    // the preset could wipe out what the user asked for.
    LateRun weighted({"--estilo-texto", "10", "--peso", "900", "--sombra-cor", "#FF0000"}, withOverlays());
    weighted.ok(textStyleStep);
    EXPECT_EQ(weighted.project().overlays[0].weight, 900);
    EXPECT_EQ(weighted.project().overlays[0].shadowDistance, 14.0);  // the preset unset it; the option sets it again
}

// Values are stored without limits or checks: a weight of -200 and a colour that is no hex code
// both pass through, and 1e3 reads as 1000.
TEST_F(TextStyle, EachSingleOptionStoresItsValueAsRead) {
    const Project before = withOverlays();
    LateRun r({"--saida", "shrink", "--tempo-entrada", "0", "--tempo-saida", "0.4", "--peso", "-200", "--espaco",
               "1e3", "--sombra-cor", "vermelho", "--gradiente", "#00FFAA", "--cantos", "0", "--texto-girar", "-15"},
              before);
    r.ok(textStyleStep);
    const Overlay& t = r.project().overlays[0];
    EXPECT_EQ(t.exit, ExitAnimation::shrink);
    EXPECT_EQ(t.inTime, 0.0);
    EXPECT_EQ(t.outTime, 0.4);
    EXPECT_EQ(t.weight, -200);
    EXPECT_EQ(t.spacing, 1000.0);
    // Giving only a shadow colour also turns the shadow on and sets its distance to 14; otherwise
    // the colour would have no shadow to show on.
    EXPECT_TRUE(t.shadow == true && t.shadowColor == "vermelho" && t.shadowDistance == 14.0);
    EXPECT_EQ(t.color2, "#00FFAA");
    // A corner radius switches the box on, and 0 counts as a given value, not as a missing one.
    EXPECT_TRUE(t.box == true && t.boxRadius == 0.0);
    EXPECT_EQ(t.rotation, -15.0);
    EXPECT_EQ(r.project().overlays[2].rotation, -15.0);  // the shape turns too
    Overlay shape = r.project().overlays[2];
    // The rotation is taken out again so that one comparison of the whole overlay covers all the
    // other fields.
    shape.rotation.reset();
    EXPECT_EQ(shape, before.overlays[2]);  // and takes nothing else
    for (size_t i : {1, 3}) EXPECT_EQ(r.project().overlays[i], before.overlays[i]) << i;
}

// A bad value must neither clear its field nor switch on what belongs to it: the unreadable corner
// radius leaves the box off too.
TEST_F(TextStyle, NamesAndNumbersThatDoNotReadLeaveTheirFieldAlone) {
    Project p = withOverlays();
    p.overlays[0].exit = ExitAnimation::fade, p.overlays[0].weight = 700;
    // The last flag is --destaques, not --destaque. Flags match in full, so the last word must
    // stay unmarked.
    LateRun r({"--saida", "Shrink", "--peso", "7.5", "--tempo-entrada", "inf", "--cantos", "dois", "--destaques"}, p);
    r.ok(textStyleStep);
    Overlay got = r.project().overlays[0];
    EXPECT_EQ(got, p.overlays[0]);
}

TEST_F(TextStyle, TheMarkOfTheLastWordIsFlipped) {
    struct Case {
        std::string before, after;
    };
    // The asterisks are added when missing and removed when present, so a second run undoes the
    // first. A text that is empty or only spaces has no last word and keeps its spaces.
    const Case cases[] = {{"Compre agora", "Compre *agora*"},
                          {"Compre *agora*", "Compre agora"},
                          {"Oi", "*Oi*"},
                          {"", ""},
                          {"  ", "  "}};
    for (const Case& c : cases) {
        Project p = cutProject();
        p.overlays = {textOverlay(c.before)};
        LateRun r({"--destaque"}, p);
        r.ok(textStyleStep);
        EXPECT_EQ(r.project().overlays[0].text, c.after) << c.before;
    }
}

using Looks = LateSteps;

TEST_F(Looks, FadeAndTheReadyMadeLookOfAWholeNumber) {
    Project expected = cutProject();
    LateRun fade({"--fade"}, expected);
    fade.ok(fadeStep);
    // The run was given its own copy of the project, so setting the expected field now does not
    // reach into the result.
    expected.fades = true;
    EXPECT_EQ(fade.project(), expected);

    struct Case {
        std::string value;
        std::optional<int> look;
    };
    // A look is chosen by a whole number, so 2.0 is refused although it equals 2. Numbers that
    // name no look, 7 and -1 here, leave the project as it was.
    const Case cases[] = {{"0", 0},           {"1", 1},           {"+2", 2},           {"2.0", std::nullopt},
                          {"two", std::nullopt}, {"7", std::nullopt}, {"-1", std::nullopt}};
    for (const Case& c : cases) {
        Project p = cutProject();
        // The clip scale and the sound switch are set so that look 1 has something to clear.
        p.clips[1].scale = 1.15, p.sfx = true;
        LateRun r({"--visual", c.value}, p);
        r.ok(visualLookStep);
        Project want = p;
        // The same call on a copy gives the expected project, so this comparison tests how the
        // flag is read and passed on, not what a look contains.
        if (c.look) Timeline::apply(*c.look, want);
        EXPECT_EQ(r.project(), want) << c.value;
        // Look 1 is also checked against fixed expectations, since the comparison above would hold
        // even if the look itself changed.
        if (c.value == "1") {
            const auto& presets = CaptionStyle::presets();
            auto clean = std::find_if(presets.begin(), presets.end(),
                                      [](const CaptionPreset& e) { return e.name == "Minimalista"; });
            ASSERT_NE(clean, presets.end());
            EXPECT_EQ(r.project().captionStyle, clean->style);
            for (const Clip& clip : r.project().clips) EXPECT_EQ(clip.scale, std::nullopt);
            EXPECT_EQ(r.project().sfx, std::nullopt);
            EXPECT_EQ(r.project().progressBar, std::nullopt);
        }
    }
}

using Showcase = LateSteps;

// A card is laid when its start lies before the end of the timeline; its own length does not have
// to fit.
TEST_F(Showcase, CardsThatFitTheTimeline) {
    struct Case {
        double length;
        std::vector<CardKind> cards;
    };
    // At 5 s the list card starting at 4.8 is kept although it lasts 2.6 s. At 12.2 s the card
    // that would start exactly there is left out, and at 15 s all six are in.
    const Case cases[] = {
        {5, {CardKind::title, CardKind::highlight, CardKind::list}},
        {12.2, {CardKind::title, CardKind::highlight, CardKind::list, CardKind::number, CardKind::compare}},
        {15, {CardKind::title, CardKind::highlight, CardKind::list, CardKind::number, CardKind::compare,
              CardKind::lowerThird}},
    };
    for (const Case& c : cases) {
        Project p = lengthProject(c.length);
        p.overlays = {textOverlay("antes")};
        LateRun r({"--vitrine"}, p);
        r.ok(showcaseStep);
        // The extra one is the text that was there before, which has to stay first and unchanged.
        ASSERT_EQ(r.project().overlays.size(), c.cards.size() + 1) << c.length;
        EXPECT_EQ(r.project().overlays[0], p.overlays[0]);
        for (size_t i = 0; i < c.cards.size(); ++i) EXPECT_EQ(r.project().overlays[i + 1].card, c.cards[i]);
    }
    LateRun full({"--vitrine"}, lengthProject(15));
    full.ok(showcaseStep);
    const auto& cards = full.project().overlays;
    // The single clip starts at source time 0, so these timeline starts are also the source times
    // stored on the cards.
    const double at[] = {0.2, 2.6, 4.8, 7.6, 9.8, 12.2};
    const double lengths[] = {2.2, 2.0, 2.6, 2.0, 2.2, 2.4};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cards[i].kind, Overlay::Kind::card);
        EXPECT_DOUBLE_EQ(cards[i].sourceStart, at[i]);
        EXPECT_EQ(cards[i].duration, lengths[i]);
        EXPECT_TRUE(cards[i].y == 0.75 && cards[i].scale == 1.25 && !cards[i].file && !cards[i].color);
    }
    EXPECT_EQ(cards[0].text, "Fazer mais não é crescer");
    EXPECT_EQ(cards[0].kicker, "A lição");
    EXPECT_EQ(cards[3].kicker, "|%");
    EXPECT_EQ(cards[3].exit, ExitAnimation::shrink);
    EXPECT_EQ(cards[4].items, (std::vector<std::string>{"Volume", "Estratégia", "ruído", "autoridade"}));
    EXPECT_EQ(cards[5].sub, "TOVIK");
    EXPECT_EQ(cards[5].exit, ExitAnimation::slide);
}

// Nine clips of one second are enough to see both cycles come round and start again.
TEST_F(Showcase, TransitionsAndEffectsComeFromTheirCycles) {
    Project p;
    p.source = fala();
    for (int i = 0; i < 9; ++i) {
        Clip c;
        c.start = i, c.end = i + 1;
        // The third clip plays another file, which lets the card that falls in it prove that it
        // carries that file's name.
        if (i == 2) c.file = other();
        // Every clip starts with values the step has to overwrite or clear, so the exceptions on
        // the first clip can be seen.
        c.transition = Transition::iris, c.effect = VideoEffect::vhs;
        p.clips.push_back(c);
    }
    LateRun r({"--vitrine"}, p);
    r.ok(showcaseStep);
    const auto& clips = r.project().clips;
    EXPECT_EQ(clips[0].transition, Transition::iris);  // the first keeps its own
    // The first clip keeps its transition but not its effect: the old one is cleared because the
    // effect cycle begins with none.
    EXPECT_EQ(clips[0].effect, std::nullopt);
    EXPECT_EQ(clips[1].transition, Transition::slide);
    EXPECT_EQ(clips[1].effect, VideoEffect::bw);
    EXPECT_EQ(clips[6].transition, Transition::light);
    EXPECT_EQ(clips[6].effect, VideoEffect::drama);
    EXPECT_EQ(clips[7].transition, Transition::flash);
    EXPECT_EQ(clips[7].effect, std::nullopt);
    // Clip 8 gets the same pair as clip 1, seven clips earlier. The transitions are counted from
    // the second clip and the effects from the first, which is why clip 7 has no effect, like clip
    // 0.
    EXPECT_EQ(clips[8].transition, Transition::slide);
    EXPECT_EQ(clips[8].effect, VideoEffect::bw);
    // The card at 2.6 s falls in the third clip, which plays b.mp4.
    const auto& cards = r.project().overlays;
    ASSERT_EQ(cards.size(), 4u);  // 0.2, 2.6, 4.8 and 7.6 within 9 s
    EXPECT_EQ(cards[0].file, std::nullopt);
    EXPECT_EQ(cards[1].file, other());
    EXPECT_DOUBLE_EQ(cards[1].sourceStart, 2.6);
}

// The single clip is 3 s long, so only the cards at 0.2 and 2.6 start within it.
TEST_F(Showcase, AOneClipProjectAndAProjectWithoutClips) {
    Project one = lengthProject(3);
    one.clips[0].transition = Transition::zoom, one.clips[0].effect = VideoEffect::bw;
    LateRun r({"--vitrine"}, one);
    r.ok(showcaseStep);
    EXPECT_EQ(r.project().clips[0].transition, Transition::zoom);
    EXPECT_EQ(r.project().clips[0].effect, std::nullopt);
    EXPECT_EQ(r.project().overlays.size(), 2u);

    // Without clips there is no timeline to place a card on, and the project must stay equal to an
    // empty one.
    LateRun empty({"--vitrine"}, Project{});
    empty.ok(showcaseStep);
    EXPECT_EQ(empty.project(), Project{});

    // Without the flag the step must not even clear the clip's effect, as it does when the flag is
    // given.
    LateRun off({}, one);
    off.ok(showcaseStep);
    EXPECT_EQ(off.project(), one);
}

}  // namespace
}  // namespace tovik::featurerun::testing
