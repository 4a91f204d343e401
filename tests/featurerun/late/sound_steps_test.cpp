// The music, automatic colour and music volume steps: the volume rule over
// stand-in levels, then the real engines over made files (a lavfi picture
// with a tone, a quieter tone as music, a picture with no sound).
#include "late_fixture.h"
#include "platform/media/media_fixture.h"

#include <regex>

namespace tovik::featurerun::testing {
namespace {

using MusicSteps = LateSteps;

// Two runs over the same project, whose old music has volume 0.6, ducking and a start of 4 s. With
// a music file the step puts a whole new value in its place; without one it removes the music,
// even though the project came with some.
TEST_F(MusicSteps, TheMusicFileBecomesTheMusicAtFifteenPercentOrTheMusicGoes) {
    Project p = cutProject();
    p.music = Music{Url::file("/tmp/late/velha.m4a"), 0.6, true, 4.0};
    LateRun with({}, p, std::nullopt, std::filesystem::path("/tmp/late/nova.wav"));
    with.ok(musicStep);
    // The whole value is compared, so ducking and start must be back at their defaults. A step
    // that changed only the url and the volume would fail here.
    EXPECT_EQ(with.project().music, (Music{Url::file("/tmp/late/nova.wav"), 0.15}));

    LateRun without({"--volume-auto"}, p);
    without.ok(musicStep);
    EXPECT_EQ(without.project().music, std::nullopt);
    without.ok(musicVolumeStep);  // no music file: no measure, no line
    EXPECT_TRUE(without.lines.empty());
}

// The colour the engine measures replaces the project's colour as a whole, and a measure of
// nothing clears it and prints a dash. The project starts with "teal" in the colour's fifth field
// so that a step which merged the two values would show up.
TEST_F(MusicSteps, TheAutomaticColourReplacesOrRemovesTheColour) {
    struct Case {
        std::optional<ColorAdjust> measured;
        std::string line;
    };
    const Case cases[] = {
        {ColorAdjust{0.1, 1, 1.2, -0.05},
         "cor automática: brilho +0.10 contraste 1.00 saturação 1.20 temperatura -0.05"},
        {std::nullopt, "cor automática: -"},
    };
    for (const Case& c : cases) {
        LateEngines engines = lateEngines();
        // The case is captured by value because the function is kept in the installed engines,
        // outside this loop's scope.
        engines.autoColor = [c](const Project&) { return c.measured; };
        setLateEngines(engines);
        Project p = cutProject();
        p.color = ColorAdjust{0, 1, 1, 0, std::string("teal")};
        LateRun r({"--cor-auto"}, p);
        r.ok(autoColorStep);
        EXPECT_EQ(r.project().color, c.measured);
        EXPECT_EQ(r.lines, std::vector<std::string>{c.line});
    }
}

// The gain is voice level minus 16 minus music level, in decibels. Voice at -20 and music at -14
// give -22 dB, and 10^(-22/20) is 0.079, printed as 8%. Music at -60 would need +24 dB and stops
// at 100%; music at -4 under a voice at -40 would need -52 dB and stops at 2%. With no voice to
// measure, the volume keeps the 15% of musicStep. A voice at -100 still counts as a voice, so it
// ends at 2% and not at 15%.
TEST_F(MusicSteps, TheVolumeSitsSixteenDecibelsUnderTheVoice) {
    // Levels by file; a file not listed has no sound.
    struct Case {
        std::vector<float> voice, music;
        std::string line;
    };
    const Case cases[] = {
        {{-20, -20}, {-14, -14}, "volume automático da música: 8%"},
        {{-20}, {-60}, "volume automático da música: 100%"},
        {{-40}, {-4}, "volume automático da música: 2%"},
        {{}, {-20}, "volume automático da música: 15%"},
        {{-100, -100}, {-30}, "volume automático da música: 2%"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> read;
        LateEngines engines = lateEngines();
        // Every file read is noted before its levels are returned or the throw happens, so the
        // order check below also covers the files that have no sound.
        engines.levels = [&read, c](const std::filesystem::path& file) {
            read.push_back(file.filename().string());
            if (file.filename() == "musica.wav") return c.music;
            if (file.filename() == "fala.mp4" && !c.voice.empty()) return c.voice;
            // The second clip's file ends here in each case, and the first one does too when its
            // voice is empty. The volume step has to pass over such clips and go on to the music.
            throw TovikError("O vídeo não tem áudio");
        };
        setLateEngines(engines);
        LateRun r({"--volume-auto"}, cutProject(), std::nullopt, std::filesystem::path("/tmp/late/musica.wav"));
        // musicStep comes first because it puts in the project the music whose volume the next
        // step changes.
        r.ok(musicStep);
        r.ok(musicVolumeStep);
        EXPECT_EQ(r.lines, std::vector<std::string>{c.line});
        // Each file once, in clip order, the music last.
        EXPECT_EQ(read, (std::vector<std::string>{"fala.mp4", "b.mp4", "musica.wav"}));
        // The number after the last space is read, and stod stops at the percent sign. The line
        // shows a whole percent while the project keeps the exact gain, so 7.94 against a printed
        // 8 is within the half point allowed.
        const double percent = std::stod(c.line.substr(c.line.rfind(' ') + 1));
        EXPECT_NEAR(r.project().music->volume * 100, percent, 0.5);
    }
}

// Runs the steps with the standard engines over small files that ffmpeg makes in a folder of each
// test's own. SetUp installs the engines and creates the folder, make fills it, and TearDown
// removes it with all that was written there.
class RealEngines : public ::testing::Test {
protected:
    void SetUp() override {
        setLateEngines(LateEngines::standard());
        std::string pattern = (std::filesystem::temp_directory_path() / "mervex-late-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
        // that ends in a null character.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder_ = name.data();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Each source string becomes one lavfi input, so a picture and a tone passed together end up
    // in one file. The output's format follows from the extension in its name, and -shortest ends
    // it with the shortest input.
    std::filesystem::path make(const std::string& name, std::vector<std::string> sources) {
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
        for (const auto& s : sources) argv.insert(argv.end(), {"-f", "lavfi", "-i", s});
        const auto out = folder_ / name;
        argv.insert(argv.end(), {"-shortest", out.string()});
        tovik::testing::run(argv);
        return out;
    }
    Project over(const std::filesystem::path& video) {
        Project p;
        p.source = Url::file(video.string());
        Clip a, b;
        // The clips leave out 1 to 1.5 s, so 2.5 s play, and the video has to be at least 3 s
        // long.
        a.start = 0, a.end = 1, b.start = 1.5, b.end = 3;
        p.clips = {a, b};
        return p;
    }
    std::filesystem::path folder_;
};

TEST_F(RealEngines, ColourAndVolumeOverMadeFiles) {
    const auto video =
        make("fala.mp4", {"testsrc2=size=160x90:rate=10:duration=3", "sine=frequency=300:duration=3"});
    // A factor of 0.1 in amplitude is 20 dB down.
    const auto music = make("musica.wav", {"sine=frequency=500:duration=2,volume=0.1"});
    LateRun r({"--cor-auto", "--volume-auto"}, over(video), std::nullopt, music);
    r.ok(musicStep);
    r.ok(autoColorStep);
    r.ok(musicVolumeStep);
    // musicStep prints nothing, so the first line belongs to the colour and the second to the
    // volume.
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(r.lines[0], std::regex("cor automática: brilho [+-]\\d\\.\\d\\d contraste \\d\\.\\d\\d "
                                                         "saturação \\d\\.\\d\\d temperatura [+-]\\d\\.\\d\\d")))
        << r.lines[0];
    ASSERT_TRUE(r.project().color);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.lines[1], m, std::regex("volume automático da música: (\\d+)%"))) << r.lines[1];
    // A tone 20 dB under the voice's: the music can go up, about 4 dB over itself.
    EXPECT_NEAR(std::stod(m[1]), 100 * r.project().music->volume, 0.5);
    EXPECT_GT(r.project().music->volume, 0.15);
}

// A clip without sound is passed over when the voice is measured, but music without sound ends the
// run. The volume step throws before it prints or changes anything, so the 15% set by musicStep is
// still there.
TEST_F(RealEngines, MusicWithoutSoundEndsTheRunAtTheVolumeAndAtTheBeats) {
    const auto video =
        make("fala.mp4", {"testsrc2=size=160x90:rate=10:duration=3", "sine=frequency=300:duration=3"});
    const auto silent = make("mudo.mp4", {"testsrc2=size=160x90:rate=10:duration=2"});
    LateRun volume({"--volume-auto"}, over(video), std::nullopt, silent);
    volume.ok(musicStep);
    EXPECT_EQ(thrown(volume.step(musicVolumeStep)), "O vídeo não tem áudio");
    EXPECT_TRUE(volume.lines.empty());
    EXPECT_EQ(volume.project().music->volume, 0.15);

    // musicStep is not run here: the beat step takes the music file from the run's input, not from
    // the project's music.
    LateRun beats({"--batida"}, over(video), std::nullopt, silent);
    EXPECT_EQ(thrown(beats.step(beatZoomStep)), "A música não tem áudio");
    EXPECT_TRUE(beats.lines.empty());
}

TEST_F(RealEngines, BeatsOfAClickTrack) {
    const auto video =
        make("fala.mp4", {"testsrc2=size=160x90:rate=10:duration=6", "sine=frequency=300:duration=6"});
    // A burst of 0.03 s at 880 Hz starts every half second, which makes eight clicks in 4 s. The
    // backslashes keep the filter parser from taking the commas inside the expression as
    // separators.
    const auto clicks = make("batida.wav", {"aevalsrc=exprs='if(lt(mod(t\\,0.5)\\,0.03)\\,sin(2*PI*880*t)\\,0)':d=4"});
    Project p = over(video);
    // One clip over the full 6 s replaces the two from over, so source time and timeline time are
    // the same.
    p.clips = {Clip{}};
    p.clips[0].start = 0, p.clips[0].end = 6;
    LateRun r({"--batida"}, p, std::nullopt, clicks);
    r.ok(beatZoomStep);
    ASSERT_EQ(r.lines.size(), 1u);
    std::smatch m;
    // The typical gap may come out a little under or over the true 0.5 s, so 0.4x and 0.5x both
    // pass. The digit after the point is a group of its own, which makes the zoom count the third
    // group.
    ASSERT_TRUE(std::regex_match(r.lines[0], m,
                                 std::regex("batidas: (\\d+) em 4 s \\(intervalo típico 0\\.(4|5)\\d s\\) → (\\d+) zooms")))
        << r.lines[0];
    EXPECT_GE(std::stoi(m[1]), 6);
    EXPECT_EQ(std::stoul(m[3]), r.project().overlays.size());
    EXPECT_GE(r.project().overlays.size(), 3u);  // 1.5 s apart from 0.5 s in 6 s
}

TEST_F(RealEngines, ANarrationSpokenByTheLanguagesVoice) {
    LateEngines engines = LateEngines::standard();
    const auto folder = folder_ / "Narrações";
    // The folder is captured by value and lies inside the test's own, so TearDown also removes the
    // recording.
    engines.narrate = [folder](const std::string& text, const std::string& language) {
        return Speech::record(text, std::nullopt, 0.5, language, folder);  // the standard call, in a private folder
    };
    setLateEngines(engines);
    Project p = lengthProject(4);
    p.language = "en-US";
    LateRun r({"--narrar", "Hello there, this is a test"}, p);
    r.ok(narrationStep);
    ASSERT_EQ(r.lines.size(), 1u);
    std::smatch m;
    // The file is named after the text plus four characters that the test leaves open.
    const std::regex line("narração: (\\d+\\.\\d\\d) s em (Hello there, this is a test .{4}\\.caf)");
    ASSERT_TRUE(std::regex_match(r.lines[0], m, line)) << r.lines[0];
    ASSERT_EQ(r.project().overlays.size(), 1u);
    const Overlay& n = r.project().overlays[0];
    // The line rounds the duration to two decimals, so it can be off by at most 0.005 s.
    EXPECT_NEAR(n.duration, std::stod(m[1]), 0.005);
    EXPECT_GT(n.duration, 0.5);
    ASSERT_TRUE(n.media);
    EXPECT_EQ(n.media->lastComponent(), m[2].str());
    EXPECT_TRUE(std::filesystem::exists(n.media->path()));
}

}  // namespace
}  // namespace tovik::featurerun::testing
