// The automatic edit command over real files: lavfi videos with pauses of
// known length, a silent video, a file that is not a video, and speech made
// by espeak-ng and heard by pocketsphinx. No AI provider answers here.
#include "document/number_text.h"
#include "editor/project_files.h"
#include "editor/auto_edit.h"
#include "editor/auto_edit_engines.h"
#include "editor/editor_fixture.h"
#include "platform/media/media_fixture.h"
#include "platform/speech/settings.h"

#include <QObject>

#include <algorithm>

namespace tovik::testing {
namespace {

class AutoEditMedia : public EditorTest {
protected:
    // The speech language is cleared before and after each test, so that neither the surrounding
    // shell nor the test that sets it can affect another.
    void SetUp() override {
        EditorTest::SetUp();
        ::unsetenv("MERVEX_SPEECH_LANGUAGE");
    }
    void TearDown() override {
        ::unsetenv("MERVEX_SPEECH_LANGUAGE");
        EditorTest::TearDown();
    }

    // Uses the real media services and the standard engines, with only the AI provider reported as
    // unavailable.
    Editor& editor() {
        EditorServices s = services();
        s.media = std::make_shared<StandardMedia>();
        Editor& e = make(s);
        AutoEditEngines engines = AutoEditEngines::standard();
        engines.aiAvailable = [] { return false; };  // no hook: nothing is asked of a network
        e.automatic().setAutoEditEngines(engines);
        // Keeps each busy text in the order it appeared. The signal also comes when work ends and
        // there is no text, which is skipped.
        QObject::connect(&e, &Editor::busyChanged, [this, &e] {
            if (e.busy()) shown.push_back(*e.busy());
        });
        return e;
    }

    // Loads the file and waits for the reading to end, failing with the editor's own sentence if
    // there is one.
    void open(Editor& e, const fs::path& file) {
        e.files().load(Url::file(file.string()));
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 30000));
        ASSERT_FALSE(e.error()) << *e.error();
        clock->advance(150);
        // Forgets the texts shown while loading, so that indexes into `shown` count from the
        // command's first text.
        shown.clear();
    }

    // The command returns while its work is still running, so the event loop is turned until the
    // editor is no longer busy. Errors are left for the caller to check.
    void autoEdit(Editor& e) {
        e.automatic().autoEdit();
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 120000));
    }

    // A small picture over `audio` filters (or none), `seconds` long.
    fs::path video(const std::string& name, double seconds, std::optional<std::string> audio) {
        std::string length = std::to_string(seconds);
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",
                                      "lavfi",  "-i",       "testsrc2=size=160x90:rate=10:duration=" + length};
        // Without a filter no audio input is added, which gives a file with no sound track rather
        // than a quiet one.
        if (audio) argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length,
                                            "-af", *audio, "-c:a", "aac"});
        // These options follow the last input and so apply to the output; the output path has to
        // come after them.
        argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-t", length});
        fs::path out = folder_ / name;
        argv.push_back(out.string());
        run(argv);
        return out;
    }

    std::vector<std::string> shown;
};

// A word as a transcription would give it, with full confidence and no file named.
Word said(std::string text, double start, double end) {
    Word w;
    w.text = std::move(text);
    w.start = start, w.end = end;
    w.confidence = 1.0;
    return w;
}

TEST_F(AutoEditMedia, pausesOfKnownLengthAreCutAsOneUndoStep) {
    // tone 0–1, pause 1–2, tone 2–3, pause 3–4.5, tone 4.5–5.5
    fs::path mov = video("Pausas.mp4", 5.5, "volume=enable='between(t,1,2)+between(t,3,4.5)':volume=0");
    Editor& e = editor();
    open(e, mov);
    // Each word lies inside a tone, so cutting the pauses touches none of them. Having words also
    // means the command has nothing to transcribe.
    e.change([](Project& p) { p.words = {said("one", 0.2, 0.7), said("two", 2.2, 2.7), said("three", 4.6, 5.0)}; });
    // Taken after the words are in, since this is the state that the single undo has to restore.
    const Project before = e.project();
    const std::size_t steps = e.history().size();

    autoEdit(e);
    ASSERT_FALSE(e.error()) << *e.error();
    // minimum pause 0.4 s, 0.1 s kept at each side of the speech
    const std::pair<double, double> kept[] = {{0, 1.1}, {1.9, 3.1}, {4.4, 5.5}};
    // The pause 1–2 loses 1.1–1.9 and the pause 3–4.5 loses 3.1–4.4. The start and the end stay
    // whole because the tone reaches both.
    const auto& clips = e.project().clips;
    ASSERT_EQ(clips.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(clips[i].start, kept[i].first, 0.05) << i;
        EXPECT_NEAR(clips[i].end, kept[i].second, 0.05) << i;
    }
    // The alternating zoom falls on the middle one of the three clips.
    EXPECT_EQ(clips[1].scale, 1.15);
    EXPECT_FALSE(clips[0].scale || clips[2].scale);
    // The whole list is compared, so this also proves that no caption step ran.
    EXPECT_EQ(shown, (std::vector<std::string>{"Edição automática…", "Cortando silêncios…",
                                               "Cortando repetições e vícios…", "Procurando o rosto…"}));
    // The function is written with its namespace because the fixture has a member called clock
    // that would hide it.
    EXPECT_EQ(e.notice(), "Edição automática: " + tovik::clock(before.duration()) + " → " +
                              tovik::clock(e.project().duration()) + " (Ctrl+Z desfaz)");
    // The kept parts last 1.1, 1.2 and 1.1 s.
    EXPECT_NEAR(e.project().duration(), 3.4, 0.15);
    // Silences, repetitions and zoom all change the project, yet together they make one history
    // entry.
    EXPECT_EQ(e.history().size(), steps + 1);

    e.undo();
    EXPECT_EQ(e.project(), before);
}

TEST_F(AutoEditMedia, aVideoWithoutSoundIsNotCutAndGivesNoError) {
    fs::path mov = video("Mudo.mp4", 3, std::nullopt);
    Editor& e = editor();
    open(e, mov);
    const Project before = e.project();
    autoEdit(e);  // no words: the transcription skips a file without sound
    EXPECT_FALSE(e.error());
    EXPECT_EQ(e.project().clips, before.clips);
    EXPECT_TRUE(e.project().words.empty());
    ASSERT_GE(shown.size(), 3u);
    // The caption step is announced even here, after the opening text and the silence step, and
    // then leaves the words empty.
    EXPECT_EQ(shown[2], "Gerando legendas…");
}

TEST_F(AutoEditMedia, badInputEndsWithItsSentenceAndLosesNothing) {
    fs::path notVideo = folder_ / "notas.mp4";
    // The name says video but the content is plain text, so the failure comes from reading the
    // file, not from its extension.
    writeText(notVideo, "isto não é um vídeo");

    struct Case {
        const char* name;
        std::function<Project()> project;
        std::string error;  // the start of the sentence
    };
    // The project is built by hand because open() requires a file that loads without error.
    const Case cases[] = {
        {"a file that is not a video",
         [&] {
             Project p;
             p.source = Url::file(notVideo.string());
             Clip c;
             c.end = 2;
             p.clips = {c};
             return p;
         },
         "Não deu para abrir notas.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor& e = editor();
        e.setProject(c.project());
        clock->advance(150);
        const Project before = e.project();
        const std::size_t steps = e.history().size();
        autoEdit(e);
        ASSERT_TRUE(e.error());
        // A search that may only match at position 0 tests the beginning; whatever follows the
        // file name in the sentence is left open.
        EXPECT_EQ(e.error()->rfind(c.error, 0), 0u) << *e.error();
        // Project and history are both compared: a failed run may not leave a partial edit or an
        // undo step.
        EXPECT_EQ(e.project(), before);
        EXPECT_EQ(e.history().size(), steps);
        EXPECT_FALSE(e.notice());
    }
}

TEST_F(AutoEditMedia, englishSpeechIsTranscribedWhenTheProjectHasNoWords) {
    if (!fs::exists(speech::packagedEnglishModel)) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    fs::path wav = folder_ / "fala.wav";
    run({"espeak-ng", "-v", "en-us", "-s", "140", "-w", wav.string(),
         "Hello everybody. Today we talk about the weather and the garden."});
    fs::path mov = folder_ / "Fala.mp4";
    // The picture has no length of its own, so -shortest ends the video where the speech ends.
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=160x90:rate=10", "-i", wav.string(), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
         "yuv420p", "-c:a", "aac", "-shortest", mov.string()});
    ::setenv("MERVEX_SPEECH_LANGUAGE", "en-US", 1);  // for projects that name no language

    Editor& e = editor();
    open(e, mov);
    autoEdit(e);
    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2], "Gerando legendas…");
    const auto& words = e.project().words;
    // Eleven words are spoken and only five have to be recognised, as the count depends on the
    // speech engine.
    ASSERT_GE(words.size(), 5u);
    // Each word has to name the file it was heard in.
    for (const Word& w : words) EXPECT_EQ(w.file, Url::file(mov.string()));
    bool garden = std::any_of(words.begin(), words.end(), [](const Word& w) { return Project::normalize(w.text) == "garden"; });
    // Collects the transcript only to show it when the expected word is missing.
    std::string heard;
    for (const Word& w : words) heard += w.text + " ";
    EXPECT_TRUE(garden) << heard;  // the engine hears synthetic speech roughly
}

}  // namespace
}  // namespace tovik::testing
