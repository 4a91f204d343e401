/*
 * Opens videos and project files and checks the project, its file, the notices, the errors and the
 * history that result. Opening is asynchronous: a load starts an operation, and the tests spin
 * until the editor is no longer busy before they look. Lengths, sizes and sound levels come from a
 * fake media service, and autosaves wait on a clock that the tests move by hand. A project whose
 * files are not found does not replace the open one; it waits in files().missing() until the files
 * are pointed out, left out or the opening is cancelled.
 */
#include "answering_shell.h"
#include "editor_fixture.h"
#include "editor/timeline.h"
#include "editor/templates.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/exports.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>

#include "document/json_coding.h"
#include "document/project_file.h"
#include "document/template.h"

namespace tovik::testing {
namespace {

// Gives each test three made-up videos. The fake media service looks them up by bare file name, so
// a copy of Aula.mov in any folder measures the same 30 s; tests that need a different recording
// change the size or use another name.
class Loading : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        for (const char* name : {"Aula.mov", "extra1.mov", "extra2.mov"}) {
            writeText(folder_ / name, "vídeo");
            media->durations[name] = 30;
        }
        // Replace the 30 s given in the loop, so that each clip's end tells which file it came
        // from.
        media->durations["extra1.mov"] = 4;
        media->durations["extra2.mov"] = 6.5;
        // Just the main video gets sound levels. The extras have none, which is how a test sees
        // that a failed measurement does not stop the load.
        media->levels_["Aula.mov"] = std::vector<float>(1500, -20.f);
        media->size = Size{1080, 1920};
    }

    Url at(const std::string& name) const { return Url::file((folder_ / name).string()); }

    // Loads and waits for the operation to end.
    void loadAndWait(Editor& e, const Url& url) {
        // An ASSERT in a helper leaves the helper, not the test: after a timeout the caller's
        // checks still run and fail too.
        e.files().load(url);
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    }
    // carregar is a coroutine and needs an operation around it. work provides one, with the busy
    // text that the wait below watches.
    void carregarAndWait(Editor& e, const Url& url, std::optional<Pedido> pedido, std::vector<Url> extras) {
        e.work("Abrindo…", [&e, url, pedido, extras]() -> QCoro::Task<> { co_await e.files().carregar(url, pedido, extras); });
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    }
    // Returns the path for tests that read the file back after an edit.
    fs::path saveProject(const std::string& name, const Project& p) {
        writeText(folder_ / name, encode(p));
        return folder_ / name;
    }
};

TEST_F(Loading, aVideoBecomesANewProjectWithOneClipOverItsLength) {
    Editor& e = make();
    loadAndWait(e, at("Aula.mov"));
    EXPECT_FALSE(e.error());
    ASSERT_EQ(e.project().clips.size(), 1u);
    EXPECT_EQ(e.project().clips[0].start, 0);
    EXPECT_EQ(e.project().clips[0].end, 30);
    // A clip without a file of its own plays the project's source.
    EXPECT_FALSE(e.project().clips[0].file);
    EXPECT_EQ(e.project().source, at("Aula.mov"));
    EXPECT_FALSE(e.project().version);
    EXPECT_EQ(e.files().fileURL()->path(), (tovik::ProjectFiles::folder() / "Aula.darivuvazar").string());
    EXPECT_FALSE(fs::exists(tovik::ProjectFiles::folder() / "Aula.darivuvazar"));  // the first autosave makes it
    EXPECT_EQ(e.previews().durations.at(at("Aula.mov")), 30);
    EXPECT_EQ(e.previews().levels().at(at("Aula.mov")).levels.size(), 1500u);
    EXPECT_EQ(e.videoSize(), (Size{1080, 1920}));
    // The zoom is the length over 12: 30 / 12 = 2.5.
    EXPECT_EQ(e.timeline().zoom(), 2.5);
    // Opening is no undoable step. The committed state equals the project, so no difference is
    // left that could become a step later.
    EXPECT_TRUE(e.history().empty() && e.future().empty());
    EXPECT_EQ(e.committed(), e.project());
    // Lets the autosave's pause run out. The file appears now, and saving adds nothing to the
    // history.
    clock->advance(150);
    EXPECT_TRUE(fs::exists(tovik::ProjectFiles::folder() / "Aula.darivuvazar"));
    EXPECT_TRUE(e.history().empty());
}

TEST_F(Loading, extrasFollowTheMainVideoAsClipsOfTheirOwnFiles) {
    Editor& e = make();
    carregarAndWait(e, at("Aula.mov"), std::nullopt, {at("extra1.mov"), at("extra2.mov")});
    // The main video stays the project's source, so its clip names no file; each extra has to name
    // its own.
    const auto& clips = e.project().clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_FALSE(clips[0].file);
    EXPECT_EQ(clips[1].file, at("extra1.mov"));
    EXPECT_EQ(clips[1].end, 4);
    EXPECT_EQ(clips[2].end, 6.5);
    // Unmeasurable levels leave their entries out; the load still succeeds.
    EXPECT_EQ(e.previews().levels().count(at("extra1.mov")), 0u);
    EXPECT_EQ(e.previews().durations.at(at("extra2.mov")), 6.5);
    // All clips count: 30 + 4 + 6.5 = 40.5 s.
    EXPECT_EQ(e.timeline().zoom(), 40.5 / 12);
}

TEST_F(Loading, aShortVideoGetsZoomOne) {
    media->durations["Aula.mov"] = 6;
    Editor& e = make();
    loadAndWait(e, at("Aula.mov"));
    // 6 / 12 would give 0.5; the zoom does not go below 1.
    EXPECT_EQ(e.timeline().zoom(), 1);
}

TEST_F(Loading, aClientRequestNamesTheFileAndOpensTheAITab) {
    struct Case {
        std::string titulo;
        std::string file;
    };
    std::string longTitle(70, 'a');
    // The colon and the slash each become a space, hence two spaces after "Vídeo". A title with
    // nothing left falls back to "Pedido", and 70 letters are cut to 60 before the extension is
    // added.
    for (const Case& c : {Case{"Vídeo: junho/julho", "Vídeo  junho julho.darivuvazar"},
                          Case{" /?* ", "Pedido.darivuvazar"},
                          Case{longTitle, std::string(60, 'a') + ".darivuvazar"}}) {
        Editor& e = make();
        // The values are matched to the fields by position, so a field added to or moved within
        // Pedido needs the same change here. The title is the fourth.
        Pedido pedido{"p1", "c1", std::nullopt, c.titulo, std::nullopt, {}, std::nullopt,
                      std::nullopt, std::nullopt, "aberto", std::nullopt};
        carregarAndWait(e, at("Aula.mov"), pedido, {});
        EXPECT_EQ(fs::path(e.files().fileURL()->path()).filename(), c.file);
        // The new project goes to the program's own folder, not beside the video.
        EXPECT_EQ(fs::path(e.files().fileURL()->path()).parent_path(), tovik::ProjectFiles::folder());
        EXPECT_EQ(e.project().pedido, pedido);
        EXPECT_EQ(e.aba(), Aba::ia);
    }
}

TEST_F(Loading, theDefaultLookDressesNewVideosButNeverProjectFiles) {
    Editor& e = make();
    Look look;
    look.font = "Inter";
    look.progressBar = true;
    e.setLook(look);
    loadAndWait(e, at("Aula.mov"));
    EXPECT_EQ(e.project().font, "Inter");
    // Saved without a font. If the default look were laid over project files as well, "Inter"
    // would show up in the check below.
    Project saved = withClips({3}, (folder_ / "Aula.mov").string());
    saveProject("Salvo.darivuvazar", saved);
    loadAndWait(e, at("Salvo.darivuvazar"));
    EXPECT_FALSE(e.project().font);
}

TEST_F(Loading, aCancelledOpeningLeavesTheOpenProjectAsItWas) {
    Editor& e = make();
    loadAndWait(e, at("Aula.mov"));
    const std::optional<Url> before = e.files().fileURL();
    saveProject("Outro.darivuvazar", withClips({3}, (folder_ / "extra1.mov").string()));
    std::mutex m;
    std::condition_variable cv;
    bool asked = false, released = false;
    // Holds the opening at the moment it measures extra1.mov, so that the cancel is sure to land
    // in the middle. The block has to happen on another thread, since this one goes on to spin and
    // cancel; other names pass straight through.
    media->beforeDuration = [&](const std::string& name) {
        if (name != "extra1.mov") return;
        std::unique_lock lock(m);
        asked = true;
        cv.notify_all();
        // The predicate covers a release that comes before the wait as well as a wake-up without
        // cause.
        cv.wait(lock, [&] { return released; });
    };
    e.files().load(at("Outro.darivuvazar"));
    EXPECT_TRUE(e.cancellable());
    // Cancelling before the hook is reached would test an opening that had hardly begun.
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(m);
        return asked;
    }));
    // The cancel comes before the release; the other way round, the load could finish first and
    // replace the project.
    e.cancelWork();
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    // Waits for the work itself to end. The hook refers to the mutex, the condition variable and
    // the flags of this function, so it must be done with them before they go out of scope.
    ASSERT_TRUE(spinUntil([&] { return e.working() == 0; }));
    EXPECT_FALSE(e.error());
    EXPECT_EQ(e.project().source, at("Aula.mov"));
    EXPECT_EQ(e.files().fileURL(), before);
}

TEST_F(Loading, aPendingTemplateIsAppliedOnceAndABadOneIsSkipped) {
    Editor& e = make();
    Project styled = withClips({30});
    styled.font = "Bebas Neue";
    // The template is made from a project, and its font is the mark by which the test sees that it
    // was applied.
    writeText(folder_ / "modelo.tovikmodelo", encode(Template(styled)));
    e.templates().pendingTemplate = at("modelo.tovikmodelo");
    loadAndWait(e, at("Aula.mov"));
    EXPECT_EQ(e.project().font, "Bebas Neue");
    EXPECT_FALSE(e.templates().pendingTemplate);

    Project remote = styled;
    remote.music = Music{*Url::parse("https://exemplo.com/trilha.mp3")};
    writeText(folder_ / "remoto.tovikmodelo", encode(Template(remote)));
    e.templates().pendingTemplate = at("remoto.tovikmodelo");
    loadAndWait(e, at("Aula.mov"));
    EXPECT_FALSE(e.project().music);  // a template pointing off this computer is skipped
    // The whole template is skipped, not just its music: the font it also carries is missing as
    // well.
    EXPECT_FALSE(e.project().font);

    // Not valid JSON. The video opens all the same, without an error, and the bad template is
    // forgotten, so it is not tried again with the next video.
    writeText(folder_ / "ruim.tovikmodelo", "{");
    e.templates().pendingTemplate = at("ruim.tovikmodelo");
    loadAndWait(e, at("Aula.mov"));
    EXPECT_FALSE(e.error());
    EXPECT_FALSE(e.project().font);
    EXPECT_FALSE(e.templates().pendingTemplate);
}

TEST_F(Loading, aProjectFileOpensWithItsOwnFileAndNoHistory) {
    Project saved = withClips({3, 4}, (folder_ / "Aula.mov").string());
    // 25 is a version this program opens with its file attached; 26, in a later test, already
    // counts as newer.
    saved.version = 25;
    saveProject("Aula.kadrel", saved);
    Editor& e = make();
    // Leaves a step in the history of the document about to be replaced. If the load kept it, the
    // undo below would bring back a project that belongs to another file.
    e.change([](Project& p) { p.name = "antes"; });
    loadAndWait(e, at("Aula.kadrel"));
    EXPECT_EQ(e.project(), saved);
    EXPECT_EQ(e.files().fileURL(), at("Aula.kadrel"));
    EXPECT_TRUE(e.history().empty());
    e.undo();
    EXPECT_EQ(e.project(), saved);
    clock->advance(150);
    // The project keeps its old extension: the autosave's pause has passed and no twin with the
    // new one has appeared.
    EXPECT_FALSE(fs::exists(folder_ / "Aula.darivuvazar"));
}

// Ctrl+O over an open project: the new one starts paused at its beginning,
// and neither the last one's notice nor its finished exports stay on screen
// (an export still to run goes on).
TEST_F(Loading, anotherProjectOpensWithoutTheLastOnesTimeNoticeOrExports) {
    Editor& e = opened(withClips({8}, (folder_ / "Aula.mov").string()));
    // Away from 0 and playing, so that a position or rate carried over to the next project would
    // show.
    e.player().seek(5.6);
    e.player().play();
    e.setNotice("Edição automática: 0:08,0 → 0:06,0 (Ctrl+Z desfaz)");
    ExportJob done, failed, waiting;
    done.state = ExportJob::Done{};
    failed.state = ExportJob::Failed{"Não deu para exportar"};
    waiting.state = ExportJob::Waiting{};
    e.exports().setJobs({done, failed, waiting});
    // Runs what is already queued, so that the checks below see the effect of the load and not of
    // earlier events.
    QCoreApplication::processEvents();

    loadAndWait(e, at("extra2.mov"));
    ASSERT_FALSE(e.error());
    EXPECT_EQ(e.time(), 0);
    EXPECT_EQ(e.player().rate(), 0);
    EXPECT_FALSE(e.notice());
    ASSERT_EQ(e.exports().jobs().size(), 1u);
    // The waiting job is known by its id; the finished one and the failed one are both gone.
    EXPECT_EQ(e.exports().jobs()[0].id, waiting.id);
}

TEST_F(Loading, brokenProjectFilesFailBeforeTheDocumentChanges) {
    Project noVideo = withClips({3});
    // The clip can still name a playable file, but a project without a source is refused all the
    // same.
    noVideo.source.reset();
    noVideo.clips[0].file = at("Aula.mov");
    saveProject("SemVideo.darivuvazar", noVideo);
    Project remote = withClips({3}, (folder_ / "Aula.mov").string());
    // The address points at this very machine, yet anything that is not a file path counts as not
    // being on this computer.
    remote.music = Music{*Url::parse("http://127.0.0.1:9/trilha.mp3")};
    saveProject("Remoto.darivuvazar", remote);
    writeText(folder_ / "Quebrado.darivuvazar", "{\"clips\":");

    struct Case {
        std::string file;
        std::string error;
    };
    for (const Case& c :
         {Case{"SemVideo.darivuvazar", "Projeto sem vídeo"},
          Case{"Remoto.darivuvazar", "Este projeto aponta para um arquivo que não está neste computador."},
          Case{"Nenhum.darivuvazar", "Não deu para abrir Nenhum.darivuvazar: o arquivo não existe."}}) {
        Editor& e = make();
        // Stands for an edit chosen before the video was opened. Left in place after a failure, it
        // would run on whatever opens next.
        e.templates().pendingEdicao = EdicaoPronta{};
        e.setProject(withClips({1}));
        Project before = e.project();
        loadAndWait(e, at(c.file));
        EXPECT_EQ(e.error(), c.error) << c.file;
        EXPECT_EQ(e.project(), before);
        EXPECT_FALSE(e.templates().pendingEdicao);  // a choice made for a video that did not open is dropped
    }
    // The text stops in the middle of the JSON. The wording of the error is left open here; that
    // there is one is what counts.
    Editor& e = make();
    loadAndWait(e, at("Quebrado.darivuvazar"));
    EXPECT_TRUE(e.error());
}

// What the videos measure rides after the document in its file: the
// document reads as it did, a path inside the folder follows the folder,
// prints of files the project no longer plays are dropped, and a list that
// does not read is no list.
TEST_F(Loading, printsRideAfterTheDocumentAndFollowItsFolder) {
    using Print = tovik::ProjectFiles::MediaPrint;
    const fs::path file = folder_ / "P.darivuvazar";
    Project p = withClips({3}, (folder_ / "Aula.mov").string());
    // The project plays the first file and not the second, so just the first print may reach the
    // text. Its path lies inside the project's folder and is written relative to it, as
    // "Aula.mov".
    const std::vector<Print> prints{{(folder_ / "Aula.mov").string(), 30, 1080, 1920},
                                    {"/outro/lugar/sumido.mov", 5, std::nullopt, std::nullopt}};
    const std::string plain = projectFileText(p, file);
    const std::string text = tovik::ProjectFiles::withPrints(plain, p, prints, file);
    EXPECT_TRUE(text.ends_with(R"(,"prints":[{"duration":30.0,"file":"Aula.mov","height":1920,"width":1080}]})")) << text;
    // Reading the document gives the same result with and without the list, so the prints cannot
    // change what is opened.
    EXPECT_EQ(readProjectFile(text, file), readProjectFile(plain, file));
    const fs::path moved = folder_ / "Curso novo" / "P.darivuvazar";
    // The same text read as a file of another folder puts "Aula.mov" into that folder. Neither the
    // folder nor the file exists there: the path is worked out from the text alone.
    EXPECT_EQ(tovik::ProjectFiles::printsOf(text, moved),
              (std::vector<Print>{{(folder_ / "Curso novo" / "Aula.mov").string(), 30, 1080, 1920}}));
    // In turn: no list at all, entries with a number for a name or without a duration, a text cut
    // off in the list, and a lone brace. Each gives an empty list instead of an error.
    for (const char* odd : {R"({"version":25})", R"({"version":25,"prints":[{"file":3},{"file":"a.mov"}]})",
                            R"({"version":25,"prints":[{"file":"a.mov","duration":1})", "{"}) {
        EXPECT_EQ(tovik::ProjectFiles::printsOf(odd, file), std::vector<Print>{}) << odd;
    }
}

// A recording moved away: the project waits with its list of what is
// missing while the open document stays; a file of the same name beside the
// project is taken without a word only when it is the same recording.
class MovedRecording : public Loading {
protected:
    // The project file lies in "Curso" and names a recording and a music in "gravações", which
    // stays empty, so both are missing at first. The base set-up's Aula.mov lies one folder above
    // the project, where the search does not pick it up.
    void SetUp() override {
        Loading::SetUp();
        fs::create_directories(folder_ / "Curso");
        fs::create_directories(folder_ / "gravações");
        fs::create_directories(folder_ / "HD externo");
        media->durations["trilha.m4a"] = 90;
        media->durations["Outra.mov"] = 12;
        writeText(folder_ / "HD externo" / "Outra.mov", "outra gravação");
        Project p = withClips({3, 4}, (folder_ / "gravações" / "Aula.mov").string());
        p.music = Music{Url::file((folder_ / "gravações" / "trilha.m4a").string()), 0.3};
        p.version = Project::currentVersion;  // as the file reads back
        project_ = p;
        // Just the recording has a print. Its length and size can be compared with a candidate's,
        // while the music has nothing to compare and is taken by its name.
        const std::vector<tovik::ProjectFiles::MediaPrint> prints{{(folder_ / "gravações" / "Aula.mov").string(), 30, 1080, 1920}};
        writeText(file(), tovik::ProjectFiles::withPrints(projectFileText(p, file()), p, prints, file()));
    }
    fs::path file() const { return folder_ / "Curso" / "Aula.darivuvazar"; }
    Editor& withShell() {
        EditorServices s = services();
        s.shell = shell;
        return make(s);
    }

    std::shared_ptr<AnsweringShell> shell = std::make_shared<AnsweringShell>();
    Project project_;
};

TEST_F(MovedRecording, aFileOfItsNameBesideTheProjectIsTakenOnlyWhenItIsTheSameRecording) {
    writeText(folder_ / "Curso" / "Aula.mov", "a gravação");
    writeText(folder_ / "Curso" / "trilha.m4a", "a música");
    struct Case {
        // The print says 1080 × 1920. The same numbers the other way round make it another
        // recording, although name and length agree.
        Size size;
        bool taken;
    } cases[] = {{{1080, 1920}, true}, {{1920, 1080}, false}};
    for (const Case& c : cases) {
        // Set before the load, which measures the candidate found beside the project.
        media->size = c.size;
        Editor& e = make();
        loadAndWait(e, Url::file(file().string()));
        ASSERT_FALSE(e.error()) << *e.error();
        if (c.taken) {
            EXPECT_FALSE(e.files().missing());
            EXPECT_EQ(e.project().source, Url::file((folder_ / "Curso" / "Aula.mov").string()));
            EXPECT_EQ(e.project().music->url, Url::file((folder_ / "Curso" / "trilha.m4a").string()));
            EXPECT_EQ(e.notice(), "Arquivos encontrados em outro lugar: Aula.mov, trilha.m4a.");
            EXPECT_TRUE(e.history().empty());  // part of opening, nothing to undo
        } else {
            // Another recording of that name: the list asks for the right one.
            ASSERT_TRUE(e.files().missing());
            EXPECT_EQ(e.project(), Project());
            const auto& files = e.files().missing()->files;
            // The music beside the project was accepted, so it is not in the list; the recording
            // is the one file left to ask for.
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files[0].role, "Gravação");
            EXPECT_TRUE(files[0].needed);
        }
    }
}

TEST_F(MovedRecording, procurarRefusesAnotherRecordingAndTakesTheSameOneWithWhatLiesBesideIt) {
    Editor& e = withShell();
    e.setProject(withClips({1}));
    const Project before = e.project();
    loadAndWait(e, Url::file(file().string()));
    ASSERT_TRUE(e.files().missing());
    EXPECT_FALSE(e.error());
    EXPECT_EQ(e.project(), before);  // the open document stays while the list waits
    {
        // The block keeps this reference short-lived: procurar below changes the list it refers
        // to.
        const auto& files = e.files().missing()->files;
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0].path, (folder_ / "gravações" / "Aula.mov").string());
        // needed marks what the project cannot open without: the recording, but not the music.
        EXPECT_TRUE(files[0].needed);
        EXPECT_EQ(files[1].role, "Música");
        EXPECT_FALSE(files[1].needed);
    }

    // The answer the shell gives to the next panel. The fake service has one size for all videos,
    // so it is the 12 s against 30 s that gets this file refused.
    shell->file = folder_ / "HD externo" / "Outra.mov";
    e.files().procurar(0);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    // The refusal is written into the entry and the list stays, so another file can be picked for
    // the same entry.
    ASSERT_TRUE(e.files().missing());
    EXPECT_EQ(shell->panelTitles.back(), "Procurar Aula.mov");
    EXPECT_EQ(e.files().missing()->files[0].refusal,
              "Este não é o mesmo arquivo: Aula.mov tinha 0:30,0 e 1080 × 1920; o escolhido tem 0:12,0 e 1080 × 1920.");
    EXPECT_FALSE(e.files().missing()->files[0].found);
    EXPECT_EQ(e.project(), before);

    // The same recording under another folder, the music beside it: both are
    // taken, and the project opens with nothing else changed.
    writeText(folder_ / "HD externo" / "Aula.mov", "a gravação");
    writeText(folder_ / "HD externo" / "trilha.m4a", "a música");
    shell->file = folder_ / "HD externo" / "Aula.mov";
    e.files().procurar(0);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_FALSE(e.error());
    EXPECT_FALSE(e.files().missing());
    Project expected = project_;
    tovik::ProjectFiles::relink(expected, (folder_ / "gravações" / "Aula.mov").string(), folder_ / "HD externo" / "Aula.mov");
    tovik::ProjectFiles::relink(expected, (folder_ / "gravações" / "trilha.m4a").string(), folder_ / "HD externo" / "trilha.m4a");
    EXPECT_EQ(e.project(), expected);
    EXPECT_EQ(e.files().fileURL(), Url::file(file().string()));
    EXPECT_TRUE(e.history().empty());
    // Unlike files found beside the project, these come from a place picked in the panel, and no
    // notice is shown.
    EXPECT_EQ(e.notice(), std::nullopt);
    // The next save keeps what the recording measures at its new place.
    e.editProject([](Project& p) { p.name = "editado"; });
    clock->advance(150);
    // Just one print is expected: the project no longer plays the recording at its old place, so
    // that entry has been dropped.
    const std::vector<tovik::ProjectFiles::MediaPrint> prints{{(folder_ / "HD externo" / "Aula.mov").string(), 30, 1080, 1920}};
    EXPECT_EQ(tovik::ProjectFiles::printsOf(readText(file()), file()), prints);
    EXPECT_EQ(decode<Project>(readText(file())).name, "editado");
}

TEST_F(MovedRecording, whatCanWaitIsLeftOutAndCancellingKeepsWhatWasOpen) {
    Editor& e = withShell();
    e.setProject(withClips({1}));
    const Project before = e.project();
    loadAndWait(e, Url::file(file().string()));
    ASSERT_TRUE(e.files().missing());
    e.files().openWithoutMissing();  // the recording cannot wait
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    // The list is still there: a needed file is missing, so the request to open without it changes
    // nothing.
    EXPECT_TRUE(e.files().missing());
    e.files().cancelMissing();
    EXPECT_FALSE(e.files().missing());
    EXPECT_EQ(e.project(), before);
    // The waiting project had not taken over, so its file is not attached to the document that
    // stayed open.
    EXPECT_EQ(e.files().fileURL(), std::nullopt);

    // With the recording back, only the music is missing: it can wait.
    fs::copy_file(folder_ / "Aula.mov", folder_ / "gravações" / "Aula.mov");
    loadAndWait(e, Url::file(file().string()));
    ASSERT_TRUE(e.files().missing());
    e.files().openWithoutMissing();
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_FALSE(e.files().missing());
    EXPECT_EQ(e.project(), project_);  // the music keeps its place, to be found later
    EXPECT_EQ(e.notice(), "Aberto sem o arquivo que falta: trilha.m4a.");
}

// A project folder renamed with its media inside, one file moved into a
// sub-folder meanwhile: the project opens with every file at its new place
// and says which it found elsewhere. An old file, its paths absolute, finds
// its media beside it the same way.
TEST_F(Loading, aProjectFollowsItsFolder) {
    const fs::path before = folder_ / "Curso", after = folder_ / "Curso de pão";
    fs::create_directories(before);
    // Copies, so that the originals remain outside the project folder; the search must find those
    // inside it.
    for (const char* name : {"Aula.mov", "extra1.mov"}) fs::copy_file(folder_ / name, before / name);
    Project p = withClips({3, 4}, (before / "Aula.mov").string());
    p.clips[1].file = Url::file((before / "extra1.mov").string());
    p.clips[1].start = 0;  // inside the shorter extra clip
    p.clips[1].end = 3;
    // This file knows its folder and holds paths relative to it; the next holds absolute ones.
    // After the rename Aula.mov is still where the first expects it, so its notice names just
    // extra1.mov, while the second has to look for both.
    writeText(before / "Novo.darivuvazar", projectFileText(p, before / "Novo.darivuvazar"));
    writeText(before / "Antigo.darivuvazar", projectFileText(p));  // as older programs wrote it
    fs::rename(before, after);
    fs::create_directories(after / "clipes" / "mais fundo");
    fs::rename(after / "extra1.mov", after / "clipes" / "extra1.mov");
    // A second Aula.mov, two folders down. The one directly beside the project must win over it.
    writeText(after / "clipes" / "mais fundo" / "Aula.mov", "outra cópia, mais funda");

    struct Case {
        const char* file;
        const char* notice;
    } cases[] = {
        {"Novo.darivuvazar", "Arquivo encontrado em outro lugar: clipes/extra1.mov."},
        {"Antigo.darivuvazar", "Arquivos encontrados em outro lugar: Aula.mov, clipes/extra1.mov."},
    };
    for (const Case& c : cases) {
        Editor& e = make();
        loadAndWait(e, Url::file((after / c.file).string()));
        EXPECT_FALSE(e.error()) << c.file << ": " << e.error().value_or("");
        EXPECT_EQ(e.project().source, Url::file((after / "Aula.mov").string())) << c.file;
        ASSERT_EQ(e.project().clips.size(), 2u);
        EXPECT_EQ(e.project().clips[1].file, Url::file((after / "clipes" / "extra1.mov").string())) << c.file;
        EXPECT_EQ(e.notice(), c.notice) << c.file;
    }
}

TEST_F(Loading, aProjectFromANewerProgramOpensWithoutAFile) {
    Project newer = withClips({3}, (folder_ / "Aula.mov").string());
    newer.version = 26;
    saveProject("Nova.darivuvazar", newer);
    std::string before = readText(folder_ / "Nova.darivuvazar");
    Editor& e = make();
    loadAndWait(e, at("Nova.darivuvazar"));
    // Without a file the autosave has nowhere to write, so what a newer program stored is not
    // overwritten by one that may not know all of it.
    EXPECT_FALSE(e.files().fileURL());
    EXPECT_EQ(e.notice(), "Projeto de uma versão mais nova do app: aberto sem salvar. Atualize o TOVIK Mervex.");
    // An edit and a full pause would save any project that has a file; the text on disk must still
    // be the same afterwards.
    e.change([](Project& p) { p.name = "mexido"; });
    clock->advance(150);
    EXPECT_EQ(readText(folder_ / "Nova.darivuvazar"), before);

    // The next project opened says nothing of the last one's notice.
    saveProject("Outra.darivuvazar", withClips({2}, (folder_ / "Aula.mov").string()));
    loadAndWait(e, at("Outra.darivuvazar"));
    EXPECT_FALSE(e.error());
    EXPECT_EQ(e.notice(), std::nullopt);
}

TEST_F(Loading, extensionsAreComparedExactly) {
    // The content is a valid project, but the extension differs in case, so the file is opened as
    // a video with the length the fake service gives for that name.
    writeText(folder_ / "Aula.DARIVUVAZAR", encode(withClips({3})));
    media->durations["Aula.DARIVUVAZAR"] = 12;  // taken as a video
    Editor& e = make();
    loadAndWait(e, at("Aula.DARIVUVAZAR"));
    EXPECT_EQ(e.project().clips.at(0).end, 12);
    // The new project takes the name without its extension and gets the lower-case one.
    EXPECT_EQ(fs::path(e.files().fileURL()->path()).filename(), "Aula.darivuvazar");
}

TEST_F(Loading, aVideoThatDoesNotReadFailsTheLoad) {
    Editor& e = make();
    // No such file was written and the fake service has no length for it.
    loadAndWait(e, at("nada.mov"));
    EXPECT_EQ(e.error(), "Não deu para abrir nada.mov");
    EXPECT_EQ(e.project(), Project());
    // A network address is turned down with a message of its own, not as a file that does not
    // read.
    loadAndWait(e, *Url::parse("https://exemplo.com/v.mp4"));
    EXPECT_EQ(e.error(), "Só dá para abrir arquivos deste computador.");
}

TEST_F(Loading, anEditInItsPauseIsWrittenBeforeAnotherDocumentLoads) {
    Project saved = withClips({3}, (folder_ / "Aula.mov").string());
    fs::path file = saveProject("Primeiro.darivuvazar", saved);
    Editor& e = make();
    loadAndWait(e, at("Primeiro.darivuvazar"));
    clock->advance(150);
    // The clock is not moved after this edit, so its autosave is still pending. If the text is on
    // disk at the end, it was the next load that wrote it, before letting the document go.
    e.editProject([](Project& p) { p.name = "última edição"; });
    loadAndWait(e, at("Aula.mov"));
    EXPECT_EQ(decode<Project>(readText(file)).name, "última edição");
}

TEST_F(Loading, whatWaitsForTheVideoRunsAfterASuccessfulLoad) {
    Editor& e = make();
    EdicaoPronta edit;
    edit.nome = "Viral";
    e.templates().pendingEdicao = edit;
    loadAndWait(e, at("Aula.mov"));
    // Taken out once it has been used, so the next video does not get the same edit.
    EXPECT_FALSE(e.templates().pendingEdicao);
    // the edit's automatic cut ran, and could not read the sound of this made-up video
    EXPECT_EQ(e.error(), "Não deu para abrir Aula.mov: não é um vídeo, som ou imagem que o app lê, ou está danificado.");
    // The failed cut left the project as the load had made it.
    EXPECT_EQ(e.project().clips.size(), 1u);
}

}  // namespace
}  // namespace tovik::testing
