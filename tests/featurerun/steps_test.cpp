// The steps that await no engine, run on a project of the test's own: each
// reads its flags from the argument list and changes the project or prints.
#include "app/mode_table.h"
#include "document/checkup.h"
#include "document/tovik_error.h"
#include "featurerun/flag_ranges.h"
#include "featurerun/report_lines.h"
#include "featurerun/steps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tovik::featurerun {
namespace {

Clip clipOf(double start, double end) {
    Clip c;
    c.start = start, c.end = end;
    return c;
}

// A run over three clips of a main file, with `args` as its command line.
class Steps : public ::testing::Test {
protected:
    // Begins a new run, and may be called several times in a test. The arguments go into in_
    // before the run is made from it, and emplace drops the former run together with its project
    // and anything a step left there. Changes a test wants in the project therefore come after
    // this call.
    void start(std::vector<std::string> args) {
        lines.clear();
        in_.args = std::move(args);
        in_.input = "/videos/entrada.mp4";
        // The last field is where the steps print. Each line arrives as a view, so it is copied
        // into a string to outlast the call.
        run_.emplace(featurerun::Run{in_, {}, 0, {}, false, [this](std::string_view line) { lines.emplace_back(line); }});
        Project& p = run_->project;
        p.source = Url::file("/videos/entrada.mp4");
        // On the timeline the clips play at 0–2, 2–4 and 4–7 s, with source 2–3 and 5–6 cut away.
        p.clips = {clipOf(0, 2), clipOf(3, 5), clipOf(6, 9)};
    }
    featurerun::Run& run() { return *run_; }
    Project& project() { return run_->project; }
    // The steps here never suspend: a task runs to its end when made.
    static void finish(QCoro::Task<void> task) { (void)task; }

    std::vector<std::string> lines;

private:
    Inputs in_;
    // Empty until start is called, so run() and project() must not be used before it.
    std::optional<featurerun::Run> run_;
};

// A style number has to be a whole number with nothing before or after it, though a plus sign is
// allowed. "-1" does read as a number but lies outside the table. "--estilo-texto" is another flag
// and must not match by its beginning, and when a flag is given twice the first one counts.
TEST_F(Steps, CaptionStyleSkipsWhatDoesNotReadAndStoresWhatDoes) {
    const auto& presets = CaptionStyle::presets();
    struct Case {
        std::vector<std::string> args;
        std::optional<std::size_t> preset;  // none: the style stays unset
    };
    const Case cases[] = {
        {{"--estilo", "4"}, 4},
        {{"--estilo", "+3"}, 3},
        {{"--estilo", "99"}, std::nullopt},  // past the table's end
        {{"--estilo", "-1"}, std::nullopt},
        {{"--estilo", "3.0"}, std::nullopt},
        {{"--estilo", " 3"}, std::nullopt},
        {{"--estilo-texto", "4"}, std::nullopt},
        {{"--estilo", "6", "--estilo", "4"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        start(c.args);
        // A font set beforehand shows that a skipped value leaves the font alone, while a preset
        // brings its own font along with the style.
        project().font = "Georgia";
        finish(captionStyleStep(run()));
        if (c.preset) {
            EXPECT_EQ(project().captionStyle, presets[*c.preset].style);
            EXPECT_EQ(project().font, presets[*c.preset].font);
        } else {
            EXPECT_FALSE(project().captionStyle);
            EXPECT_EQ(project().font, "Georgia");
        }
    }
}

// The order on the command line does not matter: the preset is put in place first, then the
// animations and the weight change it. If the preset came last, the 900 written before "--estilo"
// would be lost.
TEST_F(Steps, CaptionAnimationsAndWeightStartFromTheStyleInPlace) {
    start({"--legenda-peso", "900", "--estilo", "6", "--legenda-saida", "spin", "--legenda-entrada", "ZoomIn"});
    finish(captionStyleStep(run()));
    CaptionStyle want = CaptionStyle::presets()[6].style;
    want.exit = ExitAnimation::spin;
    want.weight = 900;
    EXPECT_EQ(project().captionStyle, want);  // ZoomIn is no entrance: names are case-sensitive
    EXPECT_EQ(project().font, "Impact");

    // With no preset and no style in the project, the changes start from a default CaptionStyle.
    // "typewriter" is no exit and is skipped, and the weight of -5 is stored as it is.
    start({"--legenda-entrada", "zoomIn", "--legenda-saida", "typewriter", "--legenda-peso", "-5"});
    finish(captionStyleStep(run()));
    CaptionStyle fromDefault;
    fromDefault.entrance = TextAnimation::zoomIn;
    fromDefault.weight = -5;
    EXPECT_EQ(project().captionStyle, fromDefault);
}

// "Zoom" and "fade" both leave the clips untouched, because the step acts on the exact name "zoom"
// alone.
TEST_F(Steps, ZoomTransitionOnEveryClipButTheFirstAndOnlyForZoom) {
    for (const char* value : {"Zoom", "fade"}) {
        start({"--transicao", value, "--voz"});
        finish(transitionStep(run()));
        for (const Clip& c : project().clips) EXPECT_FALSE(c.transition) << value;
    }
    start({"--transicao", "zoom"});
    // The first clip has nothing before it to pass from, so its own transition stays. The last
    // clip's spin is there to show that the step overwrites a transition already set.
    project().clips[0].transition = Transition::fade;
    project().clips[2].transition = Transition::spin;
    finish(transitionStep(run()));
    EXPECT_EQ(project().clips[0].transition, Transition::fade);
    EXPECT_EQ(project().clips[1].transition, Transition::zoom);
    EXPECT_EQ(project().clips[2].transition, Transition::zoom);
    EXPECT_TRUE(lines.empty());
}

// The three steps run in the order that matters: the checkup reads the project before voiceStep
// switches the voice on, so its line still shows the last check as failed.
TEST_F(Steps, ReportsOfTheCheckupAndTheFaceAndTheVoiceSwitchAfterThem) {
    start({"--voz"});
    // What counts is that the clip has a track, not how many points it holds, so this one makes 1
    // of 3.
    project().clips[1].track = std::vector<FacePoint>{};  // an empty track counts
    finish(checkupStep(run()));
    finish(faceMotionStep(run()));
    finish(voiceStep(run()));
    ASSERT_EQ(lines.size(), 2u);
    const auto checks = project().checkup();  // voice now on: the line was made before
    EXPECT_TRUE(lines[0].starts_with("raio-x: "));
    EXPECT_NE(lines[0].find("\u2717 " + checks.back().title), std::string::npos);
    // The checks are joined by bars, so there is one bar fewer than there are checks.
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '|'), long(checks.size() - 1));
    EXPECT_EQ(lines[1], "rosto em movimento: 1 de 3 trechos");
    EXPECT_EQ(project().voice, true);

    start({});
    // Without the flag voiceStep clears a voice that was on: it writes the setting in both
    // directions. The empty clip list checks that the face line can count zero of zero.
    project().voice = true;
    project().clips.clear();
    finish(faceMotionStep(run()));
    finish(voiceStep(run()));
    EXPECT_EQ(lines.back(), "rosto em movimento: 0 de 0 trechos");
    EXPECT_FALSE(project().voice);
}

// "--tela-final" stores the handle as written, with no "@" added, and appends the end card as a
// clip of its own, so three clips become four.
TEST_F(Steps, EndCardSetsTheHandleAndShowsItOnlyWithTheMark) {
    start({"--tela-final", "eu", "--marca"});
    finish(endCardStep(run()));
    EXPECT_EQ(project().handle, "eu");
    EXPECT_EQ(project().showHandle, true);
    ASSERT_EQ(project().clips.size(), 4u);
    EXPECT_EQ(project().clips.back().card, true);

    start({"--tela-final", "@eu"});
    // The mark was on before this run. The step has to switch it off when "--marca" is missing,
    // not just leave it as it was.
    project().showHandle = true;
    finish(endCardStep(run()));
    EXPECT_FALSE(project().showHandle);

    // The mark alone makes no card, because the step acts only when "--tela-final" is given.
    start({"--marca"});
    finish(endCardStep(run()));
    EXPECT_FALSE(project().handle);
    EXPECT_EQ(project().clips.size(), 3u);
}

// A project with no file to treat: the background is set and timed at once.
TEST_F(Steps, BackgroundOfTheValueAndTheTimingLineWithNothingToTreat) {
    struct Case {
        std::string value;
        Background::Kind kind;
        std::optional<std::string> color;
    };
    // What follows "cor:" is kept as the colour without being checked, even when it is empty. The
    // prefix is looked at first, so "cor:desfocar" is a colour of that name and not the blur.
    const Case cases[] = {
        {"desfocar", Background::Kind::blur, std::nullopt},
        {"cor:", Background::Kind::color, ""},
        {"cor:#00ff00", Background::Kind::color, "#00ff00"},
        {"cor:desfocar", Background::Kind::color, "desfocar"},
    };
    for (const Case& c : cases) {
        start({"--fundo", c.value});
        // start gives the project a main file, so it is taken away again here to leave nothing to
        // treat.
        project().source.reset();
        // An image background from before must be replaced whole. If only the kind changed, the
        // old image path would stay behind.
        project().background = Background{Background::Kind::image, std::nullopt, Url::file("/antes.png")};
        finish(backgroundStep(run()));
        ASSERT_TRUE(project().background) << c.value;
        EXPECT_EQ(project().background->kind, c.kind) << c.value;
        EXPECT_EQ(project().background->color, c.color) << c.value;
        EXPECT_FALSE(project().background->image) << c.value;
        ASSERT_EQ(lines.size(), 1u) << c.value;
        // The seconds differ from run to run, so only the text around them is compared.
        EXPECT_TRUE(lines[0].starts_with("fundo tratado em ") && lines[0].ends_with(" s")) << lines[0];
    }

    // Without the flag the step neither sets a background nor prints a time.
    start({});
    finish(backgroundStep(run()));
    EXPECT_FALSE(project().background);
    EXPECT_TRUE(lines.empty());
}

TEST_F(Steps, KeywordZoomsFallOnMarkedWordsOnlyAndPrintNothing) {
    // Builds a word of 0.4 s. An unmarked word keeps its emphasis unset rather than false.
    auto word = [](std::string text, double start, bool marked) {
        Word w;
        w.text = std::move(text), w.start = start, w.end = start + 0.4;
        if (marked) w.emphasis = true;
        return w;
    };
    start({"--zoom-chave"});
    project().words = {word("um", 0.2, false), word("dois", 3.2, false)};
    // A text overlay stands in the list beforehand, to show that the step adds its zooms after
    // what is there and replaces nothing.
    Overlay title;
    title.kind = Overlay::Kind::text;
    project().overlays = {title};
    finish(keywordZoomStep(run()));
    EXPECT_EQ(project().overlays.size(), 1u);  // nothing marked

    // A marked word without the flag does nothing, just as the flag without a marked word did
    // nothing above: both are needed.
    start({});
    project().words = {word("um", 0.2, false), word("dois", 3.2, true)};
    finish(keywordZoomStep(run()));
    EXPECT_TRUE(project().overlays.empty());  // no flag

    start({"--zoom-chave"});
    project().words = {word("um", 0.2, false), word("dois", 3.2, true)};
    project().overlays = {title};
    finish(keywordZoomStep(run()));
    ASSERT_EQ(project().overlays.size(), 2u);
    EXPECT_EQ(project().overlays[0].kind, Overlay::Kind::text);
    EXPECT_EQ(project().overlays[1].kind, Overlay::Kind::zoom);
    // Source 3.2 s plays at timeline 2.2 s (the first clip is 2 s, the second starts at 3).
    EXPECT_NEAR(*project().timelineTime(project().overlays[1].sourceStart, project().overlays[1].file), 2.2, 0.01);
    EXPECT_TRUE(lines.empty());
}

// Whether the line is printed depends on brollMatched and not on the list. A matching that found
// nothing still prints "[]", while a run without matching prints nothing.
TEST_F(Steps, BrollReportPrintsOnceAndAppendsInOrder) {
    start({});
    finish(brollReportStep(run()));
    EXPECT_TRUE(lines.empty());  // no matching ran

    start({});
    Overlay a;
    a.kind = Overlay::Kind::media, a.media = Url::file("/b/A.jpg"), a.sourceStart = 2.5;  // cut away
    // The second overlay starts as a copy of the first to take over its kind. Its source time of 7
    // is 1 s into the third clip, after 4 s of earlier clips, hence 0:05,0.
    Overlay b = a;
    b.media = Url::file("/b/b.mov"), b.sourceStart = 7;
    run().broll = {a, b};
    run().brollMatched = true;
    finish(brollReportStep(run()));
    EXPECT_EQ(lines, (std::vector<std::string>{"b-roll: [\"A.jpg @ 0:00,0\", \"b.mov @ 0:05,0\"]"}));
    // The overlay whose time is cut away is added to the project as well, although its line can
    // only show time zero.
    ASSERT_EQ(project().overlays.size(), 2u);
    EXPECT_EQ(project().overlays[1].media, b.media);

    start({});
    run().brollMatched = true;
    finish(brollReportStep(run()));
    EXPECT_EQ(lines.back(), "b-roll: []");
}

// Four words cover the ways a word can be counted. "Oi" stays whole, "cortada" falls in the gap
// between 2 and 3 s and is gone, "rápida" plays at triple speed and keeps a third, which makes it
// the one under half, and "ponto" has no length and counts as kept. That gives 3 of 4.
TEST_F(Steps, SummaryCountsWordsAndListsClipsAndCaptions) {
    start({});
    // The original length comes from the run and not from the clips. The edited length is 2 + 2 +
    // 1 = 5 s.
    run().uneditedLength = 12.345;
    project().clips[1].file = Url::file("/videos/outro.mov");
    project().clips[2].speed = 3;  // 6–9 s plays in 1 s
    project().words = {{"Oi", 0.5, 1.0}, {"cortada", 2.2, 2.8}, {"rápida", 6.5, 7.5}, {"ponto", 1.5, 1.5}};
    finish(summaryStep(run()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "original 12.35s \u2192 editado 5.00s | 3 trechos | 3 de 4 palavras ficaram (1 com menos da metade) | " +
                  std::to_string(project().captions(std::nullopt, 0.6).size()) + " legendas");
    EXPECT_EQ(lines[1], "trechos: entrada.mp4:2.0 outro.mov:2.0 entrada.mp4:1.0");
    EXPECT_TRUE(lines[2].starts_with("legendas: [0.50] ")) << lines[2];

    // With "--audio" the summary step prints none of its three lines.
    start({"--audio"});
    finish(summaryStep(run()));
    EXPECT_TRUE(lines.empty());

    start({});
    // With no clips and no words the lines are still printed, with zeros in place of the counts.
    project().clips.clear();
    finish(summaryStep(run()));
    EXPECT_EQ(lines[0], "original 0.00s \u2192 editado 0.00s | 0 trechos | 0 de 0 palavras ficaram (0 com menos da "
                        "metade) | 0 legendas");
    EXPECT_EQ(lines[1], "trechos: ");
}

// A number counts only if the whole text reads as one: a decimal comma or a leading space makes it
// none. So do "nan", "inf" and a value too large for a double such as 1e999, so a step never
// receives a number that is not finite.
TEST(Inputs, NumbersThatDoNotReadAreNone) {
    Inputs in;
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5}, {"-3", -3.0}, {"1e2", 100.0}, {"0,5", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"1e999", std::nullopt}, {" 1", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        in.args = {"--girar", text};
        EXPECT_EQ(in.number("--girar"), want) << text;
    }
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold. It reads as
    // none instead of wrapping to a negative value.
    in.args = {"--estilo", "+3", "--x", "9223372036854775808"};
    EXPECT_EQ(in.whole("--estilo"), 3);
    EXPECT_FALSE(in.whole("--x"));
}

// The second argument of readInputs is the index of the mode flag, here 6. The paths after it go
// by position: input, output, media, music, then any number of further ones. A single dash leaves
// its place empty, so the music can be given without a media file.
TEST(Inputs, PositionsAfterTheModeFlag) {
    const Inputs in = readInputs({"mervex", "--salvar", "/p/a.darivuvazar", "--formato", "1:1", "--efeitos", "--teste",
                                  "/v/in.mp4", "/v/out.mp4", "-", "/m/beat.wav", "/v/more.mp4"},
                                 6);
    EXPECT_EQ(in.input, "/v/in.mp4");
    EXPECT_EQ(in.output, "/v/out.mp4");
    EXPECT_FALSE(in.media);
    EXPECT_EQ(in.music, "/m/beat.wav");
    EXPECT_EQ(in.more, (std::vector<std::filesystem::path>{"/v/more.mp4"}));
    EXPECT_EQ(in.save, "/p/a.darivuvazar");
    EXPECT_EQ(in.format, Format::square);
    EXPECT_TRUE(in.sfx);
    EXPECT_FALSE(in.blur);
}

// Paths given to flags and paths given by position are both joined to the working folder and then
// normalized, so "p/../q" becomes "q" and "b/./c/.." becomes "b". None of these files needs to
// exist for that.
TEST(Inputs, EveryPathOfTheCommandLineIsAbsoluteFromTheWorkingFolder) {
    const std::filesystem::path here = std::filesystem::current_path();
    const Inputs in = readInputs({"mervex", "--broll", "./broll", "--salvar", "p/../q/a.darivuvazar", "--fundo", "x",
                                  "--teste", "in.mp4", "../out.mp4", "m.png", "-", "b/./c/../b.mp4"},
                                 7);
    // Stored in their normal form: nothing of the folder the run started in.
    EXPECT_EQ(in.input, here / "in.mp4");
    // The leading ".." is resolved against the working folder, which takes the output one level
    // up.
    EXPECT_EQ(in.output, here.parent_path() / "out.mp4");
    EXPECT_EQ(in.media, here / "m.png");
    EXPECT_EQ(in.more, (std::vector<std::filesystem::path>{here / "b/b.mp4"}));
    EXPECT_EQ(in.save, here / "q/a.darivuvazar");
    EXPECT_EQ(in.path("--broll"), here / "broll");
    EXPECT_EQ(in.path("--fundo"), here / "x");
    // A flag that was not given has no path. The same goes for a name that is no flag, as in the
    // line after this one.
    EXPECT_EQ(in.path("--lut"), std::nullopt);
    EXPECT_EQ(in.path("/abs"), std::nullopt);
    const Inputs absolute = readInputs({"mervex", "--broll", "/b", "--teste", "/i.mp4", "/o.mp4"}, 3);
    EXPECT_EQ(absolute.path("--broll"), "/b");
}

// A look table that is missing or does not parse ends the run before any
// step, with its name; one that parses is taken.
TEST(Inputs, ALookTableThatDoesNotReadEndsTheRunBeforeAnyStep) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("lut-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A table of size 2 needs 2 × 2 × 2 = 8 rows of colour. Cutting the text in half below leaves
    // fewer rows than the size announces, so it cannot be parsed.
    const std::string whole = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    auto write = [&](const char* name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is handed back.
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    };
    // A missing file has a sentence of its own. A cut table and a folder share the other one,
    // since both exist but neither gives a table.
    const std::pair<std::string, std::string> refused[] = {
        {(folder / "sumiu.cube").string(), "A LUT sumiu.cube não existe."},
        {write("cortada.cube", whole.substr(0, whole.size() / 2)),
         "Não deu para usar a LUT cortada.cube: esse arquivo não é uma LUT .cube 3D que o app entenda."},
        {folder.string(), "Não deu para usar a LUT " + folder.filename().string() +
                              ": esse arquivo não é uma LUT .cube 3D que o app entenda."},
    };
    for (const auto& [path, sentence] : refused) {
        try {
            (void)readInputs({"mervex", "--lut", path, "--teste", "i.mp4", "o.mp4"}, 3);
            // Reached only when readInputs did not throw, which would mean that the bad table was
            // accepted.
            ADD_FAILURE() << path << " was taken";
        } catch (const TovikError& e) {
            EXPECT_EQ(e.what(), sentence);
            EXPECT_EQ(e.detail().find("not "), std::string::npos) << e.detail();  // it reaches standard error
        }
    }
    const std::string good = write("boa.cube", whole);
    EXPECT_EQ(readInputs({"mervex", "--lut", good, "--teste", "i.mp4", "o.mp4"}, 3).path("--lut"), good);
    std::filesystem::remove_all(folder);
}

// A flag whose value is a name refuses a name it does not know with the
// command line, before any step, and takes every name it knows.
TEST(Inputs, ANameThatNamesNothingEndsTheRunBeforeAnyStep) {
    // Each row has one name its flag knows and one it does not. Several unknown ones differ from a
    // real name by a capital, an extra letter or the language, so a loose comparison would let
    // them through.
    struct Case {
        const char* flag;
        const char* known;
        const char* unknown;
    } cases[] = {
        {"--som", "boom", "naoexiste"},      {"--transicao", "zoom", "Zoom"},    {"--filtro", "cinema", "cinemaa"},
        {"--animacao", "fade", "Fade"},      {"--legenda-entrada", "rise", "x"}, {"--legenda-saida", "fade", "x"},
        {"--saida", "shrink", "x"},          {"--loop", "pulse", "x"},           {"--voz-efeito", "robot", "x"},
        {"--janela-formato", "heart", "x"},  {"--motion", "cta", "x"},           {"--motion-tema", "claro", "x"},
        {"--layout", "janela", "window"},    {"--forma", "seta", "arrow"},
    };
    for (const Case& c : cases) {
        // The known name comes back unchanged, so the steps later read exactly what was typed.
        EXPECT_EQ(readInputs({"mervex", c.flag, c.known, "--teste", "i.mp4", "o.mp4"}, 3).arg(c.flag), c.known);
        try {
            (void)readInputs({"mervex", c.flag, c.unknown, "--teste", "i.mp4", "o.mp4"}, 3);
            ADD_FAILURE() << c.flag << " took " << c.unknown;
        } catch (const TovikError& e) {
            const std::string sentence = e.what();
            // The sentence has to hold the refused name, the flag and the start of the list of
            // accepted names. The next check then looks for the known name in that text.
            EXPECT_TRUE(sentence.find(std::string(" ") + c.unknown + " não existe (" + c.flag + " aceita: ") !=
                        std::string::npos)
                << sentence;
            EXPECT_NE(sentence.find(c.known), std::string::npos) << sentence;
        }
    }
    try {
        (void)readInputs({"mervex", "--som", "naoexiste", "--teste", "i.mp4", "o.mp4"}, 3);
        ADD_FAILURE();
    } catch (const TovikError& e) {
        // The beginning of the list is fixed here, so a change in the order of the first sounds
        // shows up in this test.
        EXPECT_TRUE(std::string(e.what()).starts_with("O som naoexiste não existe (--som aceita: vush, swipe, pop,"))
            << e.what();
    }
}

// Every flag the run reads a value of, written last or before another flag,
// ends the run before any step with the flag named.
TEST(Inputs, AValueFlagWithoutItsValueEndsTheRunBeforeAnyStep) {
    // The loop goes over the run's own list, so a flag added to it is tested without a change
    // here.
    for (std::string_view flag : valueFlags()) {
        // The value is missing in three ways: another flag follows, the mode flag follows, or the
        // command line ends. The last one also shows that flags after the paths are read.
        const std::vector<std::vector<std::string>> cases{
            {"mervex", std::string(flag), "--destaques", "--teste", "in.mp4", "out.mp4"},
            {"mervex", std::string(flag), "--teste", "in.mp4", "out.mp4"},
            {"mervex", "--teste", "in.mp4", "out.mp4", std::string(flag)},
        };
        for (const auto& args : cases) {
            // The mode flag stands at index 3, 2 or 1 depending on the case, so it is looked up
            // instead of written down.
            const std::size_t k = std::size_t(std::find(args.begin(), args.end(), "--teste") - args.begin());
            try {
                (void)readInputs(args, k);
                ADD_FAILURE() << flag << " read a value in " << args.size() << " arguments";
            } catch (const TovikError& e) {
                EXPECT_EQ(e.what(), "Falta o valor de " + std::string(flag) + ".");
            }
        }
    }
    // A value that begins with one dash is a value.
    EXPECT_EQ(readInputs({"mervex", "--janela-girar", "-2", "--teste", "i", "o"}, 3).number("--janela-girar"), -2);
}

// Each numeric flag's value outside its range, or no number at all, ends the
// run before any step with the flag and its range named; both ends of every
// range are taken.
TEST(Inputs, AValueOutsideItsFlagsRangeEndsTheRunBeforeAnyStep) {
    // Returns the sentence of the refusal, or an empty text when the value was taken, so both
    // outcomes can be compared as strings.
    auto refusal = [](const std::string& flag, const std::string& value) -> std::string {
        try {
            (void)readInputs({"mervex", flag, value, "--teste", "i.mp4", "o.mp4"}, 3);
        } catch (const TovikError& e) {
            return e.what();
        }
        return "";
    };
    // Each sentence repeats the value exactly as typed and not as it was parsed, so "5e-324x" and
    // "1e308" appear unchanged. Nothing can be repeated for an empty value, so that one is put
    // into words. The bounds are printed with a decimal comma, as in "-0,5", but a typed value
    // needs the point.
    const std::pair<std::pair<const char*, const char*>, const char*> refused[] = {
        {{"--opacidade", "-5"}, "O valor de --opacidade precisa ser um número de 0 a 1; recebeu -5."},
        {{"--forca", "1e308"}, "O valor de --forca precisa ser um número de 0 a 1; recebeu 1e308."},
        {{"--girar", "nan"}, "O valor de --girar precisa ser um número inteiro de 0 a 3 quartos de volta; recebeu nan."},
        {{"--girar", "1.5"}, "O valor de --girar precisa ser um número inteiro de 0 a 3 quartos de volta; recebeu 1.5."},
        {{"--musica-inicio", "-1e308"},
         "O valor de --musica-inicio precisa ser um número de 0 a 600 segundos; recebeu -1e308."},
        {{"--texto-girar", "inf"}, "O valor de --texto-girar precisa ser um número de -360 a 360 graus; recebeu inf."},
        {{"--espaco", "0,1"}, "O valor de --espaco precisa ser um número de -0,5 a 1; recebeu 0,1."},
        {{"--tempo-entrada", "5e-324x"},
         "O valor de --tempo-entrada precisa ser um número de 0 a 10 segundos; recebeu 5e-324x."},
        {{"--estilo", "99"}, "O valor de --estilo precisa ser um número inteiro de 0 a 22; recebeu 99."},
        {{"--peso", ""}, "O valor de --peso precisa ser um número inteiro de 0 a 1000; recebeu um texto vazio."},
        {{"--formato", "0:0"}, "O valor de --formato precisa ser 9:16, 1:1, 4:5 ou 16:9; recebeu 0:0."},
    };
    for (const auto& [given, sentence] : refused)
        EXPECT_EQ(refusal(given.first, given.second), sentence) << given.first << " " << given.second;

    // Every flag of the table: a number past either end is refused, both ends are taken.
    for (const FlagRange& range : flagRanges()) {
        const std::string flag(range.flag);
        // Seventeen significant digits are enough for a double to come back exactly the same, so
        // the end of a range is not pushed outside by rounding.
        auto text = [](double v) { return format("%.17g", v); };
        // The smallest useful distance past an end is 1 for a whole number. For the others it is a
        // millionth of the range's width, but at least 1e-6: a range of 0 to 600 uses 0.0006. A
        // step far smaller than the bound could vanish in the addition and test the bound itself.
        const double step = range.whole ? 1 : 1e-6 * std::max(1.0, range.most - range.least);
        EXPECT_EQ(refusal(flag, text(range.least)), "") << flag;
        EXPECT_EQ(refusal(flag, text(range.most)), "") << flag;
        EXPECT_NE(refusal(flag, text(range.least - step)), "") << flag;
        EXPECT_NE(refusal(flag, text(range.most + step)), "") << flag;
        EXPECT_EQ(refusal(flag, "x"), rangeSentence(range, "x")) << flag;
        // A flag with a range must also be in valueFlags, or the test for missing values would
        // pass it by.
        EXPECT_NE(std::find(valueFlags().begin(), valueFlags().end(), range.flag), valueFlags().end()) << flag;
    }
}

// "mervex --help" lists what the run reads: each value flag as a whole word.
TEST(Inputs, TheUsageNamesEveryValueFlag) {
    std::string usage;
    for (const std::string& line : usageText()) usage += line + "\n";
    for (std::string_view flag : valueFlags()) {
        bool named = false;
        // One flag can be the beginning of another, as "--estilo" is of "--estilo-texto", so a hit
        // counts only when a space or a line end follows. Otherwise the search goes on one
        // character later. Each usage line got a newline above, so a flag at the end of a line is
        // found too.
        for (std::size_t at = usage.find(flag); at != std::string::npos && !named; at = usage.find(flag, at + 1))
            named = usage[at + flag.size()] == ' ' || usage[at + flag.size()] == '\n';
        EXPECT_TRUE(named) << flag;
    }
}

// Quotes, apostrophes, backslashes, null, tab and line ends are written as escapes, and other
// control characters are left out. Only the control character itself goes: after ESC is dropped,
// its "[31m" stays as plain text. The bytes c2 9b together are one control character in UTF-8 and
// go as a pair, while accents, arrows and the tick stay whole.
TEST(ListForm, EscapesAsTheStandardPrintAndLeavesOutOtherControlCharacters) {
    // The text with a null inside is built with its length of 7, since a plain literal would end
    // at "um". The literal after \x9b is split because the "d" would otherwise be read as a
    // further hex digit.
    const std::pair<std::string, std::string> cases[] = {
        {"", R"([""])"},
        {"d'água", R"(["d\'água"])"},
        {"diz \"oi\"", R"(["diz \"oi\""])"},
        {"a\\b", R"(["a\\b"])"},
        {std::string("um\0dois", 7), R"(["um\0dois"])"},
        {"l1\nl2\r\tx", R"(["l1\nl2\r\tx"])"},
        {"1 → 2 – ação ✓", R"(["1 → 2 – ação ✓"])"},
        {"a\x1b[31mb\x07", R"(["a[31mb"])"},
        {"c\xc2\x9b" "d\x7f", R"(["cd"])"},
    };
    for (const auto& [text, form] : cases) EXPECT_EQ(listForm({text}), form) << text;
    // An empty list has no quotes, which sets it apart from a list that holds one empty text.
    EXPECT_EQ(listForm({}), "[]");
    EXPECT_EQ(listForm({"a", "b'"}), R"(["a", "b\'"])");
}

// The two functions treat line ends differently. listForm writes a newline as a visible escape,
// while printable turns each tab, carriage return and newline into one space, so "\r\n" leaves two
// spaces at the end. Both drop ESC and BEL.
TEST(ListForm, ControlCharactersOfAPeerAreLeftOut) {
    EXPECT_EQ(listForm({"a\x1b[31mb\n", "c\xc2\x9b" "d"}), "[\"a[31mb\\n\", \"cd\"]");
    EXPECT_EQ(printable("t\x1b]0;x\x07\tz\r\n"), "t]0;x z  ");
    EXPECT_EQ(printable("ação ✓"), "ação ✓");
}

}  // namespace
}  // namespace tovik::featurerun
