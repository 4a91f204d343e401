// Batch editing on an editor over real files: spoken lavfi videos, the real
// silence levels, and exports through the editor's queue.
#include "document/json_coding.h"
#include "editor/project_files.h"
#include "editor/auto_edit.h"
#include "editor/auto_edit_engines.h"
#include "editor/editor_fixture.h"
#include "editor/worker.h"
#include "spoken_video.h"
#include "editor/exports.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace tovik::testing {
namespace {

class Batch : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ::setenv("MERVEX_SPEECH_LANGUAGE", "en-US", 1);
    }
    void TearDown() override {
        // An editor may still be editing or exporting when a test ends. It has to finish before
        // the language is unset and the fixture's own tear-down runs.
        for (auto& e : editors_) spinUntil([&] { return !e->busy() && !e->exports().exporting(); }, 120000);
        ::unsetenv("MERVEX_SPEECH_LANGUAGE");
        EditorTest::TearDown();
    }

    // An editor on real media whose busy texts are recorded; no AI provider
    // is asked for a hook.
    Editor& batchEditor(bool realSpeech) {
        EditorServices s = services();
        s.media = std::make_shared<StandardMedia>();
        Editor& e = make(s);
        // Starts from the editor's own engines, so whatever is not replaced below, such as the
        // silence levels, stays real.
        AutoEditEngines engines = e.automatic().autoEditEngines();
        engines.aiAvailable = [] { return false; };
        // For tests that are not about speech: transcription gives no words, the face step hands
        // the project back unchanged with a count of 0, and the two engines that prepare work
        // ahead are switched off.
        if (!realSpeech) {
            engines.transcribe = [](Project, CancelToken) -> QCoro::Task<std::vector<Word>> { co_return std::vector<Word>{}; };
            engines.faces = [](Project p, CancelToken) -> QCoro::Task<AutoEdit::Faced> { co_return AutoEdit::Faced{std::move(p), 0}; };
            engines.facesAhead = nullptr;
            engines.prepareWords = nullptr;
        }
        e.automatic().setAutoEditEngines(std::move(engines));
        e.exports().revealsExports = false;
        // An empty busy state marks the end of work and is not recorded.
        QObject::connect(&e, &Editor::busyChanged, [this, &e] {
            if (e.busy()) busyTexts.push_back(*e.busy());
        });
        return e;
    }

    // Runs a whole batch into out() and waits for the editing and for the export queue. Both are
    // needed, because the batch only puts its exports in the queue.
    void runAndWait(Editor& e, std::vector<fs::path> videos) {
        std::vector<Url> urls;
        for (const auto& v : videos) urls.push_back(Url::file(v.string()));
        e.automatic().runBatch(urls, Url::file(out().string()));
        ASSERT_TRUE(spinUntil([&] { return !e.busy() && !e.exports().exporting(); }, 180000));
    }

    // Creates the folder if needed, so it can be called repeatedly and before the batch runs.
    fs::path out() {
        fs::path dir = folder_ / "editados";
        fs::create_directories(dir);
        return dir;
    }

    // Matches a whole text, not a part of it, and says nothing about the order in which texts
    // came.
    bool sawBusy(const std::string& text) const {
        return std::find(busyTexts.begin(), busyTexts.end(), text) != busyTexts.end();
    }

    // One entry per job in queue order, with the file name and the state together, so that a
    // single comparison covers both.
    std::vector<std::string> exportNames(const Editor& e) const {
        std::vector<std::string> names;
        for (const ExportJob& job : e.exports().jobs())
            names.push_back(job.url.lastComponent() + " " + stateText(job.state));
        return names;
    }

    std::vector<std::string> busyTexts;
};

TEST_F(Batch, aSpokenVideoIsSavedAsAProjectAndExportedWithoutItsPauses) {
    fs::path video = spokenVideo(folder_, "fala.mp4", 1500);
    Editor& e = batchEditor(true);
    // A copy to compare with at the end: the batch works on projects of its own while this one
    // stays open.
    const Project open = e.project();
    runAndWait(e, {video});

    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.notice(), "Lote: 1 vídeo editado, exportando na fila");
    EXPECT_TRUE(sawBusy("Lote…"));
    EXPECT_TRUE(sawBusy("Lote 1 de 1: fala.mp4"));
    // The text of a step is appended to the prefix of its video.
    EXPECT_TRUE(sawBusy("Lote 1 de 1: fala.mp4 · Gerando legendas…"));

    fs::path file = tovik::ProjectFiles::folder() / "fala.darivuvazar";
    ASSERT_TRUE(fs::exists(file));
    std::string text = readText(file);
    // Checked on the raw text, because decoding would not show that the version is the first key.
    EXPECT_TRUE(text.starts_with("{\"version\":25,")) << text.substr(0, 40);
    Project saved = decode<Project>(text);
    EXPECT_EQ(saved.source, Url::file(video.string()));
    EXPECT_GE(saved.clips.size(), 3u);  // the pauses between the sentences are cut
    // More than 2 s of pauses must be gone compared with the length of the file itself.
    EXPECT_LT(saved.duration(), probedDuration(video) - 2.0);
    EXPECT_FALSE(saved.words.empty());

    // The export is named after the video and the format, here 9x16.
    EXPECT_EQ(exportNames(e), std::vector<std::string>{"fala-9x16.mp4 done"});
    EXPECT_TRUE(fs::exists(out() / "fala-9x16.mp4"));
    // The open project and its history are not touched.
    EXPECT_EQ(e.project(), open);
    EXPECT_TRUE(e.history().empty());
}

TEST_F(Batch, threeVideosCountInTheirPrefixesAndNamesakesExportApart) {
    fs::create_directories(folder_ / "a");
    fs::create_directories(folder_ / "b");
    std::vector<std::string> one{"Hello there."};
    // The first two videos share the name aula.mp4 in different folders, so both their projects
    // and their exports would collide without a change of name.
    fs::path first = spokenVideo(folder_ / "a", "aula.mp4", 600, "270x480", one);
    fs::path second = spokenVideo(folder_ / "b", "aula.mp4", 600, "270x480", one);
    fs::path third = spokenVideo(folder_, "treino.mp4", 600, "270x480", one);
    Editor& e = batchEditor(false);
    runAndWait(e, {first, second, third});

    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.notice(), "Lote: 3 vídeos editados, exportando na fila");
    for (std::string prefix : {"Lote 1 de 3: aula.mp4", "Lote 2 de 3: aula.mp4", "Lote 3 de 3: treino.mp4"})
        EXPECT_TRUE(sawBusy(prefix)) << prefix;
    // Step texts land on later turns of the loop; the next video's reading
    // gives them one.
    EXPECT_TRUE(sawBusy("Lote 1 de 3: aula.mp4 · Cortando silêncios…")) << ::testing::PrintToString(busyTexts);

    for (std::string name : {"aula", "aula 2", "treino"})
        EXPECT_TRUE(fs::exists(tovik::ProjectFiles::folder() / (name + ".darivuvazar"))) << name;
    // The numbered project has to belong to the second video, which shows that names are given in
    // batch order.
    EXPECT_EQ(decode<Project>(readText(tovik::ProjectFiles::folder() / "aula 2.darivuvazar")).source, Url::file(second.string()));
    EXPECT_EQ(exportNames(e), (std::vector<std::string>{"aula-9x16.mp4 done", "aula 2-9x16.mp4 done",
                                                         "treino-9x16.mp4 done"}));
}

TEST_F(Batch, theNextVideosSilencesAreMeasuredWhileOneIsTranscribed) {
    std::vector<std::string> one{"Hello there."};
    fs::path first = spokenVideo(folder_, "um.mp4", 600, "270x480", one);
    fs::path second = spokenVideo(folder_, "dois.mp4", 600, "270x480", one);
    Editor& e = batchEditor(false);
    AutoEditEngines engines = e.automatic().autoEditEngines();
    // Shared and atomic, so the count stays valid whichever thread the levels are read on.
    auto measured = std::make_shared<std::atomic<int>>(0);
    // Wraps the real reading and counts only after it has returned, so a count of 2 means that the
    // second video's levels are complete.
    engines.levels = [measured, read = engines.levels](const fs::path& file) {
        auto levels = read(file);
        ++*measured;
        return levels;
    };
    // The first transcription lasts until the second video is measured, or
    // for many turns of the loop when nothing measures it meanwhile.
    auto seen = std::make_shared<std::vector<int>>();
    engines.transcribe = [measured, seen](Project, CancelToken) -> QCoro::Task<std::vector<Word>> {
        // Only the first transcription waits, as `seen` is empty until it ends. Each round gives
        // the event loop a turn so that measuring can go on, and the limit makes a missing
        // measurement fail the expectation below instead of hanging the test.
        for (int turn = 0; turn < 20000 && seen->empty() && measured->load() < 2; ++turn) co_await nextTurn();
        seen->push_back(measured->load());
        co_return std::vector<Word>{};
    };
    e.automatic().setAutoEditEngines(std::move(engines));
    runAndWait(e, {first, second});

    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_EQ(seen->size(), 2u);
    // The first transcription ended with both videos measured, so the second was read while it was
    // still running.
    EXPECT_EQ((*seen)[0], 2) << "the second video was measured only after the first was transcribed";
    EXPECT_EQ(exportNames(e), (std::vector<std::string>{"um-9x16.mp4 done", "dois-9x16.mp4 done"}));
}

TEST_F(Batch, theFirstErrorEndsTheBatchAfterTheVideosBeforeIt) {
    std::vector<std::string> one{"Hello there."};
    fs::path spoken = spokenVideo(folder_, "a.mp4", 600, "270x480", one);
    fs::path mute = folder_ / "mudo.mp4";
    // No audio input is given, so the file has no sound track and the batch has to stop at it.
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=270x480:duration=2",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", mute.string()});
    fs::path last = spokenVideo(folder_, "c.mp4", 600, "270x480", one);
    Editor& e = batchEditor(false);
    // The look set on the editor decides the export's format, which is why the file below ends in
    // 1x1.
    Look square;
    square.format = Format::square;
    e.setLook(square);
    runAndWait(e, {spoken, mute, last});

    EXPECT_EQ(e.error(), "O vídeo mudo.mp4 não tem áudio.");
    // A batch that ends early gives only the error, even though its first video was edited.
    EXPECT_FALSE(e.notice());
    EXPECT_TRUE(fs::exists(tovik::ProjectFiles::folder() / "a.darivuvazar"));
    // The video before the failing one keeps its project and its finished export.
    EXPECT_EQ(exportNames(e), std::vector<std::string>{"a-1x1.mp4 done"});
    EXPECT_FALSE(fs::exists(tovik::ProjectFiles::folder() / "mudo.darivuvazar"));
    EXPECT_FALSE(fs::exists(tovik::ProjectFiles::folder() / "c.darivuvazar"));
    // The third video is not even begun.
    EXPECT_FALSE(sawBusy("Lote 3 de 3: c.mp4"));
}

TEST_F(Batch, aSilentOrOneFrameVideoSaysWhyAndLeavesNoEmptyProject) {
    struct Case {
        std::string name;
        // Picture source, sound source, then an output option and its value, used in that order in
        // the command below.
        std::vector<std::string> input;
        std::string error;
    };
    // The first file has a sound track that holds only silence, which must give a different
    // sentence from a file with no track. The second is too short to edit, although it has a tone.
    const std::vector<Case> cases{
        {"calado.mp4", {"testsrc2=size=270x480:duration=2", "anullsrc=r=48000:cl=mono", "-t", "2"},
         "Não sobrou nada do vídeo calado.mp4 depois de cortar os silêncios: não há fala nele."},
        {"quadro.mp4", {"testsrc2=size=270x480:rate=30", "sine=f=440:r=48000", "-t", "0.034"},  // one frame
         "O vídeo quadro.mp4 é curto demais para editar."},
    };
    for (const Case& c : cases) {
        fs::path video = folder_ / c.name;
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", c.input[0], "-f", "lavfi", "-i",
             c.input[1], c.input[2], c.input[3], "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
             "-c:a", "aac", video.string()});
        // A new editor for each case, so no error or export job is carried over from the one
        // before.
        Editor& e = batchEditor(false);
        runAndWait(e, {video});
        EXPECT_EQ(e.error(), c.error);
        EXPECT_TRUE(e.exports().jobs().empty());
        // The project is named after the video, so this is where an empty one would have been
        // saved.
        EXPECT_FALSE(fs::exists(tovik::ProjectFiles::folder() / (video.stem().string() + ".darivuvazar")));
    }
}

TEST_F(Batch, aFailedExportLeavesTheQueueGoing) {
    std::vector<std::string> one{"Hello there."};
    fs::path a = spokenVideo(folder_, "a.mp4", 600, "270x480", one);
    fs::path b = spokenVideo(folder_, "b.mp4", 600, "270x480", one);
    // Puts a folder with a file in it at the path of the first export, so that the movie cannot be
    // written there.
    writeText(out() / "a-9x16.mp4" / "ocupado", "a folder where the movie should go");
    Editor& e = batchEditor(false);
    runAndWait(e, {a, b});

    ASSERT_EQ(e.exports().jobs().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ExportJob::Failed>(e.exports().jobs()[0].state));
    EXPECT_EQ(stateText(e.exports().jobs()[1].state), "done");
    ASSERT_TRUE(e.error());
    // The error begins with the name of the failed export, which tells it apart from others in the
    // queue.
    EXPECT_TRUE(e.error()->starts_with("a-9x16.mp4: ")) << *e.error();
    // The notice counts edited videos, so the failed export does not lower it.
    EXPECT_EQ(e.notice(), "Lote: 2 vídeos editados, exportando na fila");
    // The failed export must leave what was at its path untouched.
    EXPECT_EQ(readText(out() / "a-9x16.mp4" / "ocupado"), "a folder where the movie should go");
}

TEST_F(Batch, noVideosGiveTheNoticeAtOnceAndBadFoldersStopBeforeEditing) {
    Editor& e = batchEditor(false);
    // An empty batch is no error: it finishes with a count of zero in the plural and queues
    // nothing.
    runAndWait(e, {});
    EXPECT_EQ(e.notice(), "Lote: 0 vídeos editados, exportando na fila");
    EXPECT_TRUE(e.exports().jobs().empty());
    EXPECT_FALSE(e.error());

    fs::path video = folder_ / "nunca.mp4";
    writeText(video, "não é lido");
    // Clears the notice of the empty batch, so the check below can only see one from the second
    // run.
    e.setNotice(std::nullopt);
    // Called directly, because runAndWait goes through out(), which creates its folder.
    e.automatic().runBatch({Url::file(video.string())}, Url::file((folder_ / "nao-existe").string()));
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.error(), "A pasta para os vídeos editados não existe.");
    EXPECT_FALSE(e.notice());
    // The folder is checked before the first video is begun, so the text file above is never
    // reported as a bad video.
    EXPECT_FALSE(sawBusy("Lote 1 de 1: nunca.mp4"));
}

}  // namespace
}  // namespace tovik::testing
