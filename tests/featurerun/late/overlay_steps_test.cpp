// The steps that lay overlays at fixed timeline times: the opening sample,
// the media layout, beat zooms, the shape, the sample motion and the
// explainer, narration and sounds.
#include "late_fixture.h"

#include "featurerun/steps.h"

#include "compose/text_boxes.h"
#include "featurerun/late_support.h"
#include "featurerun/steps.h"

#include <cmath>

namespace tovik::featurerun::testing {
namespace {

// Returns copies in project order, so the result stays usable after the project changes. With no
// overlay of that kind the vector is empty.
std::vector<Overlay> ofKind(const Project& p, Overlay::Kind kind) {
    std::vector<Overlay> out;
    for (const Overlay& o : p.overlays)
        if (o.kind == kind) out.push_back(o);
    return out;
}

using BackgroundPicture = LateSteps;

// A picture that names no file or does not open ends the run before any
// treatment, with no timing line.
TEST_F(BackgroundPicture, APictureThatIsNotThereEndsTheRunWithItsSentence) {
    // Seven letters are cut from the front whatever they are: Desfoca leaves nothing, so the path
    // counts as missing, while Desfocar leaves the path r. When a path does not open, the sentence
    // gives only the file name, nada.png, without its folders.
    const struct {
        std::string value;
        std::string sentence;
    } cases[] = {
        {"imagem:", "Não deu para trocar o fundo: falta o caminho da imagem (--fundo imagem:arquivo)"},
        {"Desfoca", "Não deu para trocar o fundo: falta o caminho da imagem (--fundo imagem:arquivo)"},
        {"imagem:/tmp/late/nada.png", "Não deu para trocar o fundo: a imagem nada.png não abre"},
        {"Desfocar", "Não deu para trocar o fundo: a imagem r não abre"},  // the case differs: a path after 7 letters
    };
    for (const auto& c : cases) {
        LateRun r({"--fundo", c.value}, cutProject());
        EXPECT_EQ(thrown(r.step(backgroundStep)), c.sentence) << c.value;
        // The background is on the project even though the step threw, so it is set before the
        // picture is opened. The assertion also guards the pointer access that follows.
        ASSERT_TRUE(r.project().background);
        EXPECT_EQ(r.project().background->kind, Background::Kind::image);
        EXPECT_TRUE(r.lines.empty()) << c.value;
    }
}

using OpeningSample = LateSteps;

// Both overlays are tied to the first clip's source time and file, not to timeline zero, so they
// stay with the picture when the cut changes.
TEST_F(OpeningSample, TextAndZoomAtTheFirstClipWithTheNamedEntrance) {
    struct Case {
        std::vector<std::string> flags;
        size_t added;
        std::optional<TextAnimation> animation;
    };
    // An entrance name that does not match exactly still gives both overlays, only without an
    // animation. With --titulo-ia neither is laid.
    const Case cases[] = {
        {{}, 2, std::nullopt},
        {{"--animacao", "fade"}, 2, TextAnimation::fade},
        {{"--animacao", "Fade"}, 2, std::nullopt},
        {{"--titulo-ia"}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        Project p = cutProject();
        // The first clip is made to play another file, so an overlay that assumed the main source
        // would be caught by the file checks below.
        p.clips[0].file = other();
        LateRun r(c.flags, p);
        r.ok(openingSampleStep);
        ASSERT_EQ(r.project().overlays.size(), c.added) << c.flags.size();
        EXPECT_TRUE(r.lines.empty());
        // With nothing added, the element accesses below would read past the end of the list.
        if (!c.added) continue;
        const Overlay& text = r.project().overlays[0];
        const Overlay& zoom = r.project().overlays[1];
        EXPECT_EQ(text.kind, Overlay::Kind::text);
        EXPECT_EQ(text.text, "TOVIK MERVEX");
        EXPECT_EQ(text.animation, c.animation);
        EXPECT_EQ(text.sourceStart, 12.0);
        EXPECT_EQ(text.duration, 2.0);
        EXPECT_EQ(text.file, other());
        EXPECT_EQ(text.smooth, std::nullopt);
        EXPECT_EQ(zoom.kind, Overlay::Kind::zoom);
        // The zoom starts half a second after the text and lasts 1.5 s, so both end at source time
        // 14, where the clip ends.
        EXPECT_EQ(zoom.sourceStart, 12.5);
        EXPECT_EQ(zoom.duration, 1.5);
        EXPECT_EQ(zoom.smooth, true);
        EXPECT_EQ(zoom.file, other());
        for (const Overlay& o : {text, zoom}) EXPECT_TRUE(o.y == 0.75 && o.scale == 1.25 && !o.x && !o.color);
        // Overlays made in the same step need ids of their own.
        EXPECT_NE(text.id, zoom.id);
    }
}

TEST_F(OpeningSample, AProjectWithoutClipsGetsNothing) {
    LateRun r({}, Project{});
    r.ok(openingSampleStep);
    EXPECT_TRUE(r.project().overlays.empty());
}

using MediaLayoutStep = LateSteps;

// Timeline second 3 lies in the middle clip, which plays b.mp4 from 20 s at timeline second 2, so
// the overlay has to be stored at source time 21 of that file.
TEST_F(MediaLayoutStep, TheMediaPlaysFromTimelineThreeInTheNamedLayout) {
    struct Case {
        std::vector<std::string> flags;
        std::optional<MediaLayout> layout;
    };
    // The Portuguese names are the ones that match; window, although it is the name of the value
    // in the code, does not. An unknown or missing name still lays the media, without a layout.
    const Case cases[] = {{{"--layout", "janela"}, MediaLayout::window},
                          {{"--layout", "dividida"}, MediaLayout::split},
                          {{"--layout", "window"}, std::nullopt},
                          {{"--layout", "react"}, std::nullopt},
                          {{}, std::nullopt}};
    for (const Case& c : cases) {
        LateRun r(c.flags, cutProject(), std::filesystem::path("/tmp/late/foto.png"));
        r.ok(mediaLayoutStep);
        ASSERT_EQ(r.project().overlays.size(), 1u);
        const Overlay& m = r.project().overlays[0];
        EXPECT_EQ(m.kind, Overlay::Kind::media);
        EXPECT_EQ(m.layout, c.layout);
        EXPECT_EQ(m.media, Url::file("/tmp/late/foto.png"));
        EXPECT_EQ(m.sourceStart, 21.0);  // 1 s into the clip of b.mp4
        EXPECT_EQ(m.file, other());
        // The overlay keeps its two seconds although only one second of the b.mp4 clip is left
        // after its start.
        EXPECT_EQ(m.duration, 2.0);
        EXPECT_EQ(m.mediaStart, 0.0);
        EXPECT_TRUE(r.lines.empty());
    }
}

// Each condition is tested alone: first a timeline that is long enough but no media, then media
// with lengths on and past the limit.
TEST_F(MediaLayoutStep, NeedsAMediaInputAndATimelineLongerThanThreeSeconds) {
    LateRun noMedia({"--layout", "janela"}, cutProject());
    noMedia.ok(mediaLayoutStep);
    EXPECT_TRUE(noMedia.project().overlays.empty());

    // The limit is strict: at exactly 3 s there is no picture left at the start time, so nothing
    // is laid.
    LateRun exactly({}, lengthProject(3.0), std::filesystem::path("/tmp/late/foto.png"));
    exactly.ok(mediaLayoutStep);
    EXPECT_TRUE(exactly.project().overlays.empty());

    LateRun longer({}, lengthProject(3.5), std::filesystem::path("/tmp/late/foto.png"));
    longer.ok(mediaLayoutStep);
    ASSERT_EQ(longer.project().overlays.size(), 1u);
    EXPECT_EQ(longer.project().overlays[0].sourceStart, 3.0);
    // A clip of the main source names no file, and the overlay on it leaves its file empty too.
    EXPECT_EQ(longer.project().overlays[0].file, std::nullopt);
}

// The stored path must not depend on the folder the program runs in later, so a relative one is
// joined to the current folder when the step runs.
TEST_F(MediaLayoutStep, ARelativeMediaPathIsStoredAsAnAbsoluteFile) {
    LateRun r({}, cutProject(), std::filesystem::path("foto.png"));
    r.ok(mediaLayoutStep);
    ASSERT_EQ(r.project().overlays.size(), 1u);
    EXPECT_EQ(r.project().overlays[0].media, Url::file((std::filesystem::current_path() / "foto.png").string()));
}

using BeatZooms = LateSteps;

// Each case feeds the step a made-up analysis, and both the report line and the zooms are checked
// against it.
TEST_F(BeatZooms, TheLineGivesBeatsLengthTypicalGapAndZooms) {
    struct Case {
        std::vector<double> beats;
        double length;
        std::string line;
    };
    // The typical gap is the middle one after sorting, not the average: gaps 0.5, 1.0 and 0.5 give
    // 0.50. With an even count the upper of the two middle gaps is taken, so 1, 2, 3 and 4 give
    // 3.00. Fewer than two beats have no gap and give 0.00. The length is rounded to whole
    // seconds, 29.6 to 30 and 29.4 to 29.
    const Case cases[] = {
        {{0.2, 0.7, 1.7, 2.2}, 29.6, "batidas: 4 em 30 s (intervalo típico 0.50 s) → "},
        {{1, 2, 4, 7, 11}, 29.4, "batidas: 5 em 29 s (intervalo típico 3.00 s) → "},
        {{2.0}, 4, "batidas: 1 em 4 s (intervalo típico 0.00 s) → "},
        {{}, 29.4, "batidas: 0 em 29 s (intervalo típico 0.00 s) → "},
    };
    for (const Case& c : cases) {
        // Starting from the engines in place keeps the other ones failing, so a step that asks for
        // anything but the beats is still caught.
        LateEngines engines = lateEngines();
        // The case is captured by copy, because the engine stays installed after this turn of the
        // loop has ended.
        engines.beats = [c](const std::filesystem::path& file) {
            EXPECT_EQ(file, "/tmp/late/batida.wav");
            return Silence::Beats{c.beats, c.length};
        };
        setLateEngines(engines);
        LateRun r({"--batida"}, cutProject(), std::nullopt, std::filesystem::path("/tmp/late/batida.wav"));
        const Project before = r.project();
        r.ok(beatZoomStep);
        // The expected zooms come from the project as it was before the step, with the same beats
        // and length. The 1.5 has to match what the step passes, or the counts and starts would
        // differ.
        const auto expected = before.beatZooms(c.beats, c.length, 1.5);
        EXPECT_EQ(r.lines, std::vector<std::string>{c.line + std::to_string(expected.size()) + " zooms"});
        // At least one zoom must come out whenever there are beats; otherwise the comparisons
        // below would pass on two empty lists.
        EXPECT_EQ(expected.empty(), c.beats.empty());
        ASSERT_EQ(r.project().overlays.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(r.project().overlays[i].sourceStart, expected[i].sourceStart);
    }
}

// The flag and the music file are both needed. Either one alone leaves the step silent and the
// project without zooms.
TEST_F(BeatZooms, WithoutAMusicFileOrTheFlagNothingIsAnalysed) {
    // The failing engines of the fixture would throw if asked.
    LateRun noMusic({"--batida"}, cutProject());
    EXPECT_EQ(thrown(noMusic.step(beatZoomStep)), "");
    LateRun noFlag({}, cutProject(), std::nullopt, std::filesystem::path("/tmp/late/batida.wav"));
    EXPECT_EQ(thrown(noFlag.step(beatZoomStep)), "");
    EXPECT_TRUE(noMusic.lines.empty() && noFlag.lines.empty());
}

// The error's own sentence has to come through unchanged, and since the analysis comes before the
// report and the zooms, neither may be left behind by a failure.
TEST_F(BeatZooms, TheAnalysisErrorEndsTheStepWithoutALine) {
    LateEngines engines = lateEngines();
    engines.beats = [](const std::filesystem::path&) -> Silence::Beats { throw TovikError("A música não tem áudio"); };
    setLateEngines(engines);
    LateRun r({"--batida"}, cutProject(), std::nullopt, std::filesystem::path("/tmp/late/batida.wav"));
    EXPECT_EQ(thrown(r.step(beatZoomStep)), "A música não tem áudio");
    EXPECT_TRUE(r.lines.empty());
    EXPECT_TRUE(r.project().overlays.empty());
}

using ShapeStep = LateSteps;

TEST_F(ShapeStep, OneShapeAtTimelineOneAndAHalf) {
    struct Case {
        std::vector<std::string> flags;
        size_t added;
        std::optional<ShapeKind> shape;
    };
    // A name that is not known, or is written with a capital, still adds a shape overlay, only
    // with its kind left empty. Without the flag nothing is added.
    const Case cases[] = {
        {{"--forma", "circulo"}, 1, ShapeKind::circle}, {{"--forma", "seta"}, 1, ShapeKind::arrow},
        {{"--forma", "linha"}, 1, ShapeKind::underline}, {{"--forma", "Seta"}, 1, std::nullopt},
        {{"--forma", "quadrado"}, 1, std::nullopt},
        {{}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        LateRun r(c.flags, cutProject());
        r.ok(shapeStep);
        ASSERT_EQ(r.project().overlays.size(), c.added);
        if (!c.added) continue;
        const Overlay& s = r.project().overlays[0];
        EXPECT_EQ(s.kind, Overlay::Kind::shape);
        EXPECT_EQ(s.shape, c.shape);
        EXPECT_EQ(s.sourceStart, 13.5);  // the cut timeline's 1.5 s, not 1.5
        EXPECT_TRUE(s.x == 0.62 && s.y == 0.62 && s.scale == 1.25 && s.duration == 2.0 && s.text.empty());
    }
    // The start must lie strictly inside the timeline, so a video of exactly 1.5 s gets no shape.
    LateRun shortOne({"--forma", "seta"}, lengthProject(1.5));
    shortOne.ok(shapeStep);
    EXPECT_TRUE(shortOne.project().overlays.empty());
}

using MotionStep = LateSteps;

// The sample lies at timeline second 1, which is source time 13 in the first clip. What varies is
// whether the template name is known, which layout it gets and which theme.
TEST_F(MotionStep, TheTemplatesSampleAtOneSecondWithThemeAndLayout) {
    struct Case {
        std::vector<std::string> flags;
        bool added;
        std::optional<MediaLayout> layout;
        std::optional<MotionTheme> theme;
    };
    // Some templates start out split and others do not: steps is split unless --motion-cheia is
    // given, title only with --motion-janela, and cta not even then. In the list row
    // --motion-cheia comes first and --motion-janela last, and the result has no layout. An
    // unknown theme name leaves the theme empty, and without --motion the other flags add nothing.
    const Case cases[] = {
        {{"--motion", "title"}, true, std::nullopt, std::nullopt},
        {{"--motion", "Title"}, false, std::nullopt, std::nullopt},
        {{"--motion", "title", "--motion-janela"}, true, MediaLayout::split, std::nullopt},
        {{"--motion", "cta", "--motion-janela"}, true, std::nullopt, std::nullopt},
        {{"--motion", "steps"}, true, MediaLayout::split, std::nullopt},
        {{"--motion", "steps", "--motion-cheia"}, true, std::nullopt, std::nullopt},
        {{"--motion-cheia", "--motion", "list", "--motion-janela"}, true, std::nullopt, std::nullopt},
        {{"--motion", "quote", "--motion-tema", "claro"}, true, std::nullopt, MotionTheme::light},
        {{"--motion", "quote", "--motion-tema", "CLARO"}, true, std::nullopt, std::nullopt},
        {{"--motion", "number", "--motion-tema", "preto"}, true, std::nullopt, MotionTheme::black},
        {{"--motion-janela", "--motion-tema", "preto"}, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        LateRun r(c.flags, cutProject());
        r.ok(motionStep);
        EXPECT_TRUE(r.lines.empty());
        // The message prints the first two flags, so every row needs at least two. The assertion
        // also protects the element access below.
        ASSERT_EQ(r.project().overlays.size(), c.added ? 1u : 0u) << c.flags[0] << " " << c.flags[1];
        if (!c.added) continue;
        const Overlay& m = r.project().overlays[0];
        EXPECT_EQ(m.kind, Overlay::Kind::motion);
        EXPECT_EQ(m.sourceStart, 13.0);
        EXPECT_EQ(m.file, std::nullopt);
        EXPECT_EQ(m.layout, c.layout) << c.flags[1];
        EXPECT_EQ(m.theme, c.theme) << c.flags[1];
    }
    // With a timeline of exactly one second, the start at 1 s is no longer inside it.
    LateRun oneSecond({"--motion", "title"}, lengthProject(1.0));
    oneSecond.ok(motionStep);
    EXPECT_TRUE(oneSecond.project().overlays.empty());
}

using ExplainerStep = LateSteps;

TEST_F(ExplainerStep, TheDirectorsProjectReplacesTheWorkingOneAndItsMotionsAreListed) {
    Project handed;
    LateEngines engines = lateEngines();
    engines.explain = [&handed](const Project& p) {
        handed = p;
        Director::Directed d{p, 2};
        // The sample motion is removed here, so the two motions counted at the end can only be the
        // new ones.
        std::erase_if(d.project.overlays, [](const Overlay& o) { return o.kind == Overlay::Kind::motion; });
        Overlay a;
        a.kind = Overlay::Kind::motion, a.template_ = MotionTemplate::title, a.text = "Oferta";
        a.sourceStart = 13, a.duration = 2;
        Overlay b;
        // The kicker holds a control character. The expected report has it taken out, so text from
        // the director cannot send control codes to the terminal.
        b.kind = Overlay::Kind::motion, b.template_ = MotionTemplate::list, b.kicker = "Passos\x1b[31m";
        b.text = "Como \"fazer\"", b.sub = "já", b.items = std::vector<std::string>{"um", "dois"}, b.stat = "90%";
        // Source time 16 lies between the clips of the main source, 12-14 and 30-33, so this
        // motion has no place on the timeline and is reported with a start of -1.0.
        b.sourceStart = 16, b.duration = 3.25;  // cut away
        d.project.overlays.push_back(a);
        d.project.overlays.push_back(b);
        d.project.language = "xx";  // the whole project is taken
        return d;
    };
    setLateEngines(engines);
    // Both flags are on one command line because the order of the steps matters: the sample motion
    // must already be in the project when the director receives it.
    LateRun r({"--motion", "title", "--explicativo"}, cutProject());
    r.ok(motionStep);
    r.ok(explainerStep);
    EXPECT_EQ(ofKind(handed, Overlay::Kind::motion).size(), 1u);  // the sample went to the director
    EXPECT_EQ(r.project().language, "xx");
    ASSERT_EQ(ofKind(r.project(), Overlay::Kind::motion).size(), 2u);
    ASSERT_EQ(r.lines.size(), 1u);
    // Each motion is one quoted string, with the quotes inside it escaped. The title starts at
    // source 13, which is timeline 1.0, and its empty kicker and sub leave bare spaces. The length
    // 3.25 is printed as 3.2, since one decimal is kept and the tie goes to the even digit.
    EXPECT_EQ(r.lines[0],
              "explicativo: 2 motions: [\"title[1.0+2.0]  / Oferta /  [] \", "
              "\"list[-1.0+3.2] Passos[31m / Como \\\"fazer\\\" / já [\\\"um\\\", \\\"dois\\\"] 90%\"]");
}

// Three runs: a director that adds nothing, one that throws, and a command line that never asks
// for it.
TEST_F(ExplainerStep, NoMotionPrintsAnEmptyListAndAnErrorPrintsNothing) {
    LateEngines engines = lateEngines();
    engines.explain = [](const Project& p) { return Director::Directed{p, 0}; };
    setLateEngines(engines);
    LateRun none({"--explicativo"}, cutProject());
    none.ok(explainerStep);
    EXPECT_EQ(none.lines, std::vector<std::string>{"explicativo: 0 motions: []"});

    engines.explain = [](const Project&) -> Director::Directed {
        throw TovikError(std::string(Director::noAISentence));
    };
    setLateEngines(engines);
    const Project before = cutProject();
    LateRun failing({"--explicativo"}, before);
    EXPECT_EQ(thrown(failing.step(explainerStep)), Director::noAISentence);
    EXPECT_TRUE(failing.lines.empty());
    // The project is replaced only after the director has returned, so an error leaves the old one
    // whole.
    EXPECT_EQ(failing.project(), before);

    LateRun absent({}, cutProject());
    absent.ok(explainerStep);  // the failing engine is not asked
}

using NarrationStep = LateSteps;

// The overlay plays the recorded file, so it is a sound with a media path and no effect id, and
// its length is that of the recording.
TEST_F(NarrationStep, TheSpokenFileGoesOverTheVideoFromOneSecond) {
    std::vector<std::string> asked;
    LateEngines engines = lateEngines();
    engines.narrate = [&asked](const std::string& text, const std::string& language) {
        asked = {text, language};
        return Speech::Recording{"/tmp/late/Narrações/Olá a todos abcd.caf", 3.456};
    };
    setLateEngines(engines);
    // The first turn leaves the project without a language, and the voice must then be asked for
    // pt-BR; the second passes the project's own language on.
    for (std::optional<std::string> language : {std::optional<std::string>(), std::optional<std::string>("en-US")}) {
        Project p = cutProject();
        p.language = language;
        LateRun r({"--narrar", "Olá a todos"}, p);
        r.ok(narrationStep);
        EXPECT_EQ(asked, (std::vector<std::string>{"Olá a todos", language.value_or("pt-BR")}));
        // The line rounds the length to two decimals and names the file without its folders, while
        // the overlay below keeps the exact 3.456 s and the full path.
        EXPECT_EQ(r.lines, std::vector<std::string>{"narração: 3.46 s em Olá a todos abcd.caf"});
        ASSERT_EQ(r.project().overlays.size(), 1u);
        const Overlay& n = r.project().overlays[0];
        EXPECT_EQ(n.kind, Overlay::Kind::sound);
        // Timeline second 1 is source time 13. The recording is longer than what is left of that
        // clip, and its length is not cut to fit.
        EXPECT_EQ(n.sourceStart, 13.0);
        EXPECT_EQ(n.duration, 3.456);
        EXPECT_EQ(n.media, Url::file("/tmp/late/Narrações/Olá a todos abcd.caf"));
        EXPECT_EQ(n.sound, std::nullopt);
        EXPECT_TRUE(n.y == 0.75 && n.scale == 1.25 && n.text.empty());
    }
}

// The length is checked before the voice is asked, so a video with no room after one second costs
// no synthesis and prints nothing.
TEST_F(NarrationStep, AShortVideoIsNotNarratedAndAVoiceErrorAddsNothing) {
    LateRun shortOne({"--narrar", "Oi"}, lengthProject(1.0));
    shortOne.ok(narrationStep);  // the failing engine is not asked
    EXPECT_TRUE(shortOne.lines.empty() && shortOne.project().overlays.empty());

    LateEngines engines = lateEngines();
    engines.narrate = [](const std::string&, const std::string&) -> Speech::Recording {
        throw TovikError("A voz não gerou som: escolha outra voz");
    };
    setLateEngines(engines);
    LateRun failing({"--narrar", "Oi"}, cutProject());
    EXPECT_EQ(thrown(failing.step(narrationStep)), "A voz não gerou som: escolha outra voz");
    EXPECT_TRUE(failing.lines.empty() && failing.project().overlays.empty());
}

using SoundStep = LateSteps;

// The effects start at 1 s and repeat every two seconds for as long as the start lies before the
// length minus half a second.
TEST_F(SoundStep, OneEffectEveryTwoSecondsBeforeTheLastHalfSecond) {
    struct Case {
        std::string id;
        double length;
        std::vector<double> at;  // source times (one clip from 0: the timeline times)
        double duration;
    };
    // At 10 s the limit is 9.5, so the effect at 9 is kept. At 9.5 s the limit is 9.0 and the one
    // at 9 drops out, because the comparison is strict. At 1.5 s the limit is 1.0, which already
    // excludes the first.
    const Case cases[] = {
        {"boom", 10, {1, 3, 5, 7, 9}, 0.9},
        {"boom", 9.5, {1, 3, 5, 7}, 0.9},
        {"pop", 1.5, {}, 0.09},
        {"trovão", 4, {1, 3}, 0.5},  // no such effect: half a second each
    };
    for (const Case& c : cases) {
        LateRun r({"--som", c.id}, lengthProject(c.length));
        r.ok(soundStep);
        ASSERT_EQ(r.project().overlays.size(), c.at.size()) << c.id << " " << c.length;
        for (size_t i = 0; i < c.at.size(); ++i) {
            const Overlay& s = r.project().overlays[i];
            EXPECT_EQ(s.kind, Overlay::Kind::sound);
            EXPECT_EQ(s.sourceStart, c.at[i]);
            EXPECT_EQ(s.duration, c.duration);
            // The id is stored as typed, even when no effect has that name.
            EXPECT_EQ(s.sound, c.id);
            EXPECT_EQ(s.media, std::nullopt);
        }
    }
}

using ItemsApart = LateSteps;

// The main job's opening text, the showcase's cards and a spoken caption
// every second: after the run no text covers another, the cards and
// captions keep their places, and only the opening text moved.
TEST_F(ItemsApart, TheStepsTextsLieClearOfCardsCaptionsAndEachOther) {
    Project p = lengthProject(15);
    // Thirty words of 0.4 s, one every half second, fill the 15 s. Every second word ends with a
    // full stop, so each pair forms a sentence of its own.
    for (int i = 0; i < 30; ++i) p.words.push_back(Word{i % 2 ? "fala." : "Uma", 0.5 * i, 0.5 * i + 0.4});
    LateRun r({"--vitrine"}, p);
    // The opening text goes in before the cards, so it lies under the title card that starts at
    // 0.2 s, and the last step has a clash to resolve.
    r.ok(openingSampleStep);
    r.ok(showcaseStep);
    const Project before = r.project();
    r.ok(itemsApartStep);
    const Project& after = r.project();

    const std::vector<Composer::TextBox> boxes = Composer::textBoxes(after);
    // With only a few boxes the pair check below would prove little, so the captions and cards
    // must really be present.
    ASSERT_GT(boxes.size(), 20u);
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            // Only pairs with a text overlay in them are judged. Cards and captions keep their
            // places in this step, so an overlap between those two is not its concern. A box
            // without an overlay index belongs to a caption, hence the check before each access.
            const bool moves = (boxes[i].overlay && after.overlays[*boxes[i].overlay].kind == Overlay::Kind::text) ||
                               (boxes[j].overlay && after.overlays[*boxes[j].overlay].kind == Overlay::Kind::text);
            if (moves) {
                EXPECT_FALSE(Composer::covers(boxes[i], boxes[j])) << i << " and " << j;
            }
        }
    ASSERT_EQ(after.overlays.size(), before.overlays.size());
    // The overlays are compared one by one with the copy taken before the step, so any change to a
    // field counts as a move, and the one that moved must be the opening text.
    int moved = 0;
    for (size_t i = 0; i < after.overlays.size(); ++i) {
        if (after.overlays[i] == before.overlays[i]) continue;
        ++moved;
        EXPECT_EQ(after.overlays[i].text, "TOVIK MERVEX");
    }
    EXPECT_EQ(moved, 1);  // it lay under the title card
    EXPECT_EQ(after.words, before.words);
}

// The main job's crowd: the opening text, a circle, the title motion and the
// showcase's cards over a video with an end card. After the step no two
// overlays share a box at one moment, none reaches into the end card, and
// what had no free moment is left out with its line.
TEST_F(ItemsApart, ShapesMotionsAndCardsTakeFreePlaces) {
    Project p = lengthProject(15);
    for (int i = 0; i < 30; ++i) p.words.push_back(Word{i % 2 ? "fala." : "Uma", 0.5 * i, 0.5 * i + 0.4});
    // The flags serve several steps, each of which reads its own from the same command line.
    LateRun r({"--vitrine", "--forma", "circulo", "--motion", "title", "--tela-final", "@tovik"}, p);
    // The steps below fill the project one after another, and itemsApartStep comes last because it
    // can only place what is already there.
    r.ok(endCardStep);
    r.ok(openingSampleStep);
    r.ok(shapeStep);
    r.ok(motionStep);
    r.ok(showcaseStep);
    const Project before = r.project();
    r.ok(itemsApartStep);
    const Project& after = r.project();

    const std::vector<Composer::TextBox> boxes = Composer::textBoxes(after);
    const std::optional<Composer::TextBox> end = Composer::endCardBox(after);
    // The end card's box is needed inside the loop, so the test stops here if the project has
    // none.
    ASSERT_TRUE(end);
    // The caller must have ruled out captions first, since their boxes have no overlay index to
    // follow.
    auto kindOf = [&](const Composer::TextBox& b) { return after.overlays[*b.overlay].kind; };
    int motions = 0, cards = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i].overlay) continue;
        const Overlay::Kind kind = kindOf(boxes[i]);
        motions += kind == Overlay::Kind::motion;
        cards += kind == Overlay::Kind::card;
        // Only cards and motions are held to the end card here; texts and shapes are compared with
        // the other boxes alone.
        if (kind == Overlay::Kind::card || kind == Overlay::Kind::motion) {
            EXPECT_FALSE(Composer::covers(boxes[i], *end)) << i;
        }
        // The inner loop starts at 0 because the exception for captions is one-sided: it looks at
        // the outer box being a motion. Captions are skipped as outer boxes, so a pair of caption
        // and overlay is judged once, from the overlay's side.
        for (size_t j = 0; j < boxes.size(); ++j) {
            if (j == i) continue;
            // Captions give way to a motion while it plays.
            if (!boxes[j].overlay && kind == Overlay::Kind::motion) continue;
            EXPECT_FALSE(Composer::covers(boxes[i], boxes[j])) << i << " and " << j;
        }
    }
    // The motion has to survive; the cards are what may be dropped for lack of room.
    EXPECT_EQ(motions, 1);
    // Six cards and a motion of 3.5 s do not fit in 12.5 s: the ones left out are told.
    EXPECT_GE(cards, 3);
    // The step may only remove overlays, so the difference in count is the number left out, and
    // each of them must have exactly one report line.
    const size_t left = before.overlays.size() - after.overlays.size();
    EXPECT_EQ(r.lines.size(), left);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix. It also shows that nothing but cards was left out.
    for (const std::string& line : r.lines) EXPECT_EQ(line.rfind("sem lugar livre: cartão", 0), 0u) << line;
    // Room is made by moving or dropping overlays, never by changing the cut.
    EXPECT_EQ(after.clips, before.clips);
}

// A text on its own keyframed path is the user's placement: the circle laid
// over it moves, the text does not.
TEST_F(ItemsApart, AKeyframedTextStaysAndTheShapeMoves) {
    Project p = lengthProject(6);
    LateRun r({"--forma", "circulo"}, p);
    r.ok(shapeStep);
    // The text runs from 1.0 to 4.0 s and the circle from 1.5 to 3.5 s, so the two share the whole
    // time the circle is shown.
    Overlay path = late::anchored(Overlay::Kind::text, {1.0, std::nullopt}, 3.0);
    path.text = "MEU TEXTO";
    // Both keyframes hold the same values, 0.62 and 0.62 being the circle's own position, so the
    // text stands still on top of it.
    path.keys = std::vector<Keyframe>{{0, 0.62, 0.62, 1.0}, {2, 0.62, 0.62, 1.0}};
    r.project().overlays.push_back(path);
    // Without an overlap at the start the test would pass for a step that does nothing.
    ASSERT_TRUE(Composer::covers(Composer::textBoxes(r.project())[0], Composer::textBoxes(r.project())[1]));
    const Overlay shape = r.project().overlays[0];
    r.ok(itemsApartStep);
    const Project& after = r.project();
    EXPECT_EQ(after.overlays[1], path);
    // The circle gets out of the way vertically only, and its horizontal place is kept.
    EXPECT_NE(after.overlays[0].y, shape.y);
    EXPECT_EQ(after.overlays[0].x, shape.x);
    const std::vector<Composer::TextBox> boxes = Composer::textBoxes(after);
    // Both items must still be there: leaving one out would also end the overlap, but it is not
    // the result wanted here.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(Composer::covers(boxes[0], boxes[1]));
}

}  // namespace
}  // namespace tovik::featurerun::testing
