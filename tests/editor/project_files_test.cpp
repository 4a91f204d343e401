/*
 * Checks how an Editor saves, snapshots, restores and closes its project, and how the file write
 * beneath it behaves when it fails, competes with another writer or is killed. The ProjectFiles
 * tests open an editor on a file under folder_, change the project, then move the fixture's clock
 * by 150 ms so that the delayed save runs before they read the disk. Snapshots sit in a .versoes
 * folder beside the project and are also tested through the static calls, with explicit times. The
 * AtomicWrite tests use no editor: they call writeAtomically on folders under home() that are
 * emptied first, with real processes, threads and file times.
 */
#include "editor_fixture.h"
#include "editor/timeline.h"
#include "editor/project_files.h"

#include "document/json_coding.h"
#include "document/project_file.h"
#include "editor/agent.h"
#include "editor/atomic_file.h"
#include "platform/log/log.h"
#include "editor/recording.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tovik::testing {
namespace {

class ProjectFiles : public EditorTest {
protected:
    // The first save has already run when this returns, so tests read the file, its snapshot and
    // savedAt() without moving the clock.
    Editor& editing(const fs::path& file, Project p) { return opened(std::move(p), std::nullopt, file); }
    // Reads the raw JSON instead of decoding a Project, so a test sees the key as written and not
    // a value the decoder may have filled in.
    Json stored(const fs::path& file) { return parseJsonText(readText(file)); }
};

TEST_F(ProjectFiles, aProjectWithoutVideoIsNeverWritten) {
    Project p = withClips({3});
    // The project keeps a clip and a word, so it is the missing source, not an empty document,
    // that holds the write back.
    p.source.reset();
    p.words = {Word{"oi", 0, 1}};
    Editor& e = editing(folder_ / "x.darivuvazar", p);
    EXPECT_FALSE(fs::exists(folder_ / "x.darivuvazar"));
    EXPECT_FALSE(e.files().savedAt());
}

TEST_F(ProjectFiles, everyWriteCarriesVersion25AsItsFirstKey) {
    // No version, an older one and the current one must all come out as 25: the number is set at
    // the write and not copied from the project.
    for (std::optional<int> version : {std::optional<int>(), std::optional<int>(3), std::optional<int>(25)}) {
        Project p = withClips({3});
        p.version = version;
        editing(folder_ / "v.darivuvazar", p);
        std::string text = readText(folder_ / "v.darivuvazar");
        // rfind with start 0 can match only at position 0, so this is a prefix test: the version
        // has to be the very first key, not merely present.
        EXPECT_EQ(text.rfind("{\"version\":25,", 0), 0u) << text.substr(0, 40);
        EXPECT_EQ(decode<Project>(text).clips, p.clips);
    }
}

TEST_F(ProjectFiles, anOldExtensionFileIsSavedBackUnderItsOwnName) {
    Editor& e = editing(folder_ / "Antigo.kadrel", withClips({2}));
    EXPECT_TRUE(fs::exists(folder_ / "Antigo.kadrel"));
    EXPECT_FALSE(fs::exists(folder_ / "Antigo.darivuvazar"));
    // The first save also takes a snapshot, and the snapshot keeps the extension of the file it
    // was copied from.
    auto versions = tovik::ProjectFiles::versions(folder_ / "Antigo.kadrel");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].url.extension(), ".kadrel");
    EXPECT_TRUE(e.files().savedAt());
}

TEST_F(ProjectFiles, newProjectNamesTakeTheFirstFreeNumber) {
    // The tests write into the folder directly, so it has to exist before the first name is taken.
    fs::create_directories(tovik::ProjectFiles::folder());
    EXPECT_EQ(tovik::ProjectFiles::newProjectURL("Aula").filename(), "Aula.darivuvazar");
    writeText(tovik::ProjectFiles::folder() / "Aula.darivuvazar", "{}");
    // Taking 3 but not 2 leaves a gap. The search starts at the plain name, goes on with 2 and
    // stops at the first free one, so it gives 2 here and 4 once 2 and 3 are both taken.
    writeText(tovik::ProjectFiles::folder() / "Aula 3.darivuvazar", "{}");
    EXPECT_EQ(tovik::ProjectFiles::newProjectURL("Aula").filename(), "Aula 2.darivuvazar");
    writeText(tovik::ProjectFiles::folder() / "Aula 2.darivuvazar", "{}");
    EXPECT_EQ(tovik::ProjectFiles::newProjectURL("Aula").filename(), "Aula 4.darivuvazar");
    // Names from outside stay inside the projects folder.
    EXPECT_EQ(tovik::ProjectFiles::newProjectURL("../../etc/passwd").parent_path(), tovik::ProjectFiles::folder());
    // A name with nothing usable in it falls back to "Projeto" instead of naming the parent
    // folder.
    EXPECT_EQ(tovik::ProjectFiles::newProjectURL("..").filename(), "Projeto.darivuvazar");
}

TEST_F(ProjectFiles, aFailedWriteReportsAndKeepsTheOldTimeUntilTheNextOneWorks) {
    Editor& e = editing(folder_ / "ok.darivuvazar", withClips({2}));
    auto saved = e.files().savedAt();
    ASSERT_TRUE(saved);
    // The folder "sumiu" has not been created, so the next save fails at its first step, creating
    // the file.
    e.files().setFileURL(Url::file((folder_ / "sumiu" / "x.darivuvazar").string()));
    // The clock moves on before the failing save, so a savedAt() wrongly set by it would differ
    // from the time remembered above.
    clock->advance(1000);
    e.setProject(withClips({3}));
    clock->advance(150);
    ASSERT_TRUE(e.error());
    EXPECT_EQ(*e.error(), "Não deu para salvar x.darivuvazar: a pasta não existe mais.");
    // The developer's side of it waits in the log.
    EXPECT_NE(readText(diagnosis::file()).find((folder_ / "sumiu" / "x.darivuvazar").string() + ": create"),
              std::string::npos);
    // The time shown to the user must remain that of the last save that reached the disk.
    EXPECT_EQ(e.files().savedAt(), saved);
    // Nothing but the folder changes here: the editor keeps the same file URL, and the next edit
    // alone is enough to save again.
    fs::create_directories(folder_ / "sumiu");
    e.setProject(withClips({4}));
    clock->advance(150);
    EXPECT_GT(*e.files().savedAt(), *saved);
}

TEST_F(ProjectFiles, aProjectHoldingANumberThatIsNotFiniteIsRefusedAndTheSavedFileStays) {
    Editor& e = editing(folder_ / "ok.darivuvazar", withClips({2}));
    const std::string before = readText(folder_ / "ok.darivuvazar");
    auto saved = e.files().savedAt();
    // JSON has no way to write NaN or infinity, so the encoder has to refuse the whole document
    // before the good file is replaced.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Project p = withClips({3});
        p.clips[0].volume = bad;
        clock->advance(1000);
        e.setProject(p);
        clock->advance(150);
        ASSERT_TRUE(e.error()) << bad;
        EXPECT_EQ(*e.error(), "Não deu para gravar o documento: ele tem um número que não é finito.");
        // Clears the first round's message, so that the second round passes only if its own save
        // reports the error.
        e.setError(std::nullopt);
        EXPECT_EQ(readText(folder_ / "ok.darivuvazar"), before);
        EXPECT_EQ(e.files().savedAt(), saved);
    }
    std::vector<fs::path> left;
    // A partial file is named after its target with more text behind it, so any other entry
    // starting with "ok.darivuvazar" would be a leftover. Snapshots do not disturb the search,
    // because they lie in the .versoes subfolder and this iterator does not descend.
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().filename().string().starts_with("ok.darivuvazar") && entry.path().filename() != "ok.darivuvazar")
            left.push_back(entry.path());
    EXPECT_TRUE(left.empty());  // no partial file either
}

// Another process writes the open file between two saves (a command-line
// run, another window): its file stays, this editor's work goes to a copy
// beside it, and the saves after that go to the copy. A write that leaves
// size and time as they were is told by its digest.
TEST_F(ProjectFiles, aSaveFromAnotherProcessIsKeptAndOursGoesToACopy) {
    // The first round changes the file's size, and the second hides the change from size and time,
    // so that only the content can give it away.
    for (bool sameSizeAndTime : {false, true}) {
        const fs::path folder = folder_ / (sameSizeAndTime ? "mesmo tamanho" : "outro tamanho");
        fs::create_directories(folder);
        const fs::path file = folder / "P.darivuvazar";
        Editor& e = editing(file, withClips({2}));
        std::string theirs = readText(file);
        if (sameSizeAndTime) {
            const auto written = fs::last_write_time(file);
            // Swaps seven characters for seven, turning the clip's end from 2 into 1, so the text
            // differs while its length stays the same.
            theirs.replace(theirs.find("\"end\":2"), 7, "\"end\":1");
            writeText(file, theirs);
            // Writing moved the modification time; putting the old one back leaves the digest as
            // the only sign of the change.
            fs::last_write_time(file, written);
        } else {
            Project other = withClips({2});
            other.format = Format::square;
            theirs = projectFileText(other, file);
            writeText(file, theirs);
        }

        e.setProject(withClips({3}));
        clock->advance(150);
        EXPECT_FALSE(e.error()) << e.error().value_or("");
        // The other program's bytes must still be there untouched: the conflict is settled by
        // moving this editor away, not by merging or overwriting.
        EXPECT_EQ(readText(file), theirs);
        ASSERT_TRUE(e.files().fileURL());
        // The editor's own file URL has moved to the copy, which is how the test learns its name.
        const fs::path copy = e.files().fileURL()->path();
        const std::string name = copy.filename().string();
        EXPECT_EQ(copy.parent_path(), folder);
        EXPECT_TRUE(name.starts_with("P (cópia de ") && name.ends_with(").darivuvazar")) << name;
        // Only the length of the date part is compared, as its digits depend on the moment of the
        // save. Both sides are counted in bytes, so the accented letter weighs the same on each.
        EXPECT_EQ(name.size(), std::string("P (cópia de 18-12 10h30).darivuvazar").size()) << name;
        EXPECT_EQ(decode<Project>(readText(copy)).clips.at(0).end, 3);
        EXPECT_EQ(e.notice(), "Outro programa salvou P.darivuvazar enquanto o projeto estava aberto. O arquivo dele "
                              "ficou como está, e o que você fez aqui foi salvo em " + name + ".");

        // A second edit proves that the move is lasting: it lands in the same copy, makes no
        // further one and again leaves the other program's file alone.
        e.setProject(withClips({4}));
        clock->advance(150);
        EXPECT_EQ(readText(file), theirs);
        EXPECT_EQ(decode<Project>(readText(copy)).clips.at(0).end, 4);
        EXPECT_EQ(e.files().fileURL()->path(), copy.string());
    }
}

// The editor's own saves in a row, within one tick of the file's clock,
// never look like another process's.
TEST_F(ProjectFiles, quickSavesOfItsOwnMakeNoCopy) {
    const fs::path file = folder_ / "P.darivuvazar";
    Editor& e = editing(file, withClips({2}));
    // Each length is saved on its own, because the clock passes the save delay in every round. The
    // check for foreign writes must therefore recognise the state that the previous save left
    // behind.
    for (double length : {3.0, 4.0, 5.0}) {
        e.setProject(withClips({length}));
        clock->advance(150);
    }
    EXPECT_EQ(e.files().fileURL()->path(), file.string());
    EXPECT_EQ(decode<Project>(readText(file)).clips.at(0).end, 5);
    // Copies made on a conflict start with "P (", so one such name would mean that the editor took
    // its own save for another program's.
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_FALSE(entry.path().filename().string().starts_with("P (")) << entry.path();
}

TEST_F(ProjectFiles, snapshotsAreTakenAtMostEvery120Seconds) {
    fs::path file = folder_ / "Aula.darivuvazar";
    Editor& e = editing(file, withClips({2}));
    // The opening save creates the snapshot folder, named after the project without its extension,
    // and puts the first snapshot there.
    ASSERT_TRUE(fs::is_directory(folder_ / ".versoes" / "Aula"));
    EXPECT_EQ(tovik::ProjectFiles::versions(file).size(), 1u);
    // This save comes about 60 s after the first snapshot, which is too soon: the file is written
    // but no snapshot is added.
    clock->advance(60'000);
    e.setProject(withClips({3}));
    clock->advance(150);
    EXPECT_EQ(tovik::ProjectFiles::versions(file).size(), 1u);
    // Counting both 150 ms waits, 60 + 61 s bring this save to a little over 121 s after the first
    // snapshot, just past the limit of 120.
    clock->advance(61'000);
    e.setProject(withClips({4}));
    clock->advance(150);
    EXPECT_EQ(tovik::ProjectFiles::versions(file).size(), 2u);
}

TEST_F(ProjectFiles, thirtyOneSnapshotsLeaveTheThirtyNewest) {
    fs::path file = folder_ / "Aula.darivuvazar";
    writeText(file, encode(withClips({2})));
    // A file of the user's in the snapshot folder must be neither counted among the versions nor
    // removed when old ones are pruned.
    writeText(tovik::ProjectFiles::versionsFolder(file) / "notes.txt", "minhas notas");
    TimePoint start = clock->now();
    // keepVersion takes its time as an argument and accepts copies one minute apart, so the
    // 120-second spacing is not its rule but belongs to the editor's save. The times run from
    // start + 0 to start + 30 minutes; with a limit of 30 the first is dropped.
    for (int i = 0; i < 31; ++i) tovik::ProjectFiles::keepVersion(file, 30, start + std::chrono::minutes(i));
    auto versions = tovik::ProjectFiles::versions(file);
    ASSERT_EQ(versions.size(), 30u);
    // The list runs from newest to oldest. Names hold whole seconds, so the expected times are cut
    // down to seconds before they are compared.
    EXPECT_EQ(versions.front().date, std::chrono::floor<std::chrono::seconds>(start + std::chrono::minutes(30)));
    EXPECT_EQ(versions.back().date, std::chrono::floor<std::chrono::seconds>(start + std::chrono::minutes(1)));
    EXPECT_TRUE(fs::exists(tovik::ProjectFiles::versionsFolder(file) / "notes.txt"));
    // Two in the same second: the second copy is refused.
    EXPECT_THROW(tovik::ProjectFiles::keepVersion(file, 30, start + std::chrono::minutes(30)), TovikError);
}

TEST_F(ProjectFiles, snapshotNamesAreLocalDatesThatReadBack) {
    fs::path file = folder_ / "Aula.darivuvazar";
    writeText(file, "{}");
    // Builds a known local time: tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
    // The value -1 for tm_isdst lets mktime work out whether daylight saving applies, so the test
    // holds in any time zone.
    std::tm local{};
    local.tm_year = 2025 - 1900, local.tm_mon = 2, local.tm_mday = 14, local.tm_hour = 9, local.tm_min = 5,
    local.tm_sec = 7, local.tm_isdst = -1;
    auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    tovik::ProjectFiles::keepVersion(file, 30, when);
    EXPECT_TRUE(fs::exists(tovik::ProjectFiles::versionsFolder(file) / "2025-03-14 09.05.07.darivuvazar"));
    // The date is read back from the name, so it must return to the same instant, with no shift
    // between local time and UTC.
    EXPECT_EQ(tovik::ProjectFiles::versions(file).at(0).date, when);
    // A project that has never had a snapshot gives an empty list and no exception.
    EXPECT_TRUE(tovik::ProjectFiles::versions(folder_ / "nunca.darivuvazar").empty());
}

// A snapshot's name is new at every write, so what a killed save left of one
// is removed when the folder is next used: partials of any snapshot, of a
// writer that is gone, older than a minute; nothing else.
TEST_F(ProjectFiles, aKilledSnapshotsPartialIsRemovedWhenTheFolderIsNextUsed) {
    const fs::path file = folder_ / "Aula.darivuvazar";
    writeText(file, "{}");
    const fs::path versions = tovik::ProjectFiles::versionsFolder(file);
    const std::string gone = "2147483000";  // above any process number the kernel gives
    // This very process serves as the writer that is still running, so its partial must survive
    // however old it is.
    const std::string alive = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool old, stays;
    };
    const Case cases[] = {
        {"2025-03-14 09.05.07.darivuvazar." + gone + "-0.partial", true, false},
        {"2025-03-14 09.05.08.kadrel." + gone + "-3.partial", true, false},  // the older extension's
        {"2025-03-14 09.05.09.darivuvazar.partial", true, false},            // the name earlier versions gave
        {"2025-03-14 09.05.10.darivuvazar." + gone + "-0.partial", false, true},   // may still be written
        {"2025-03-14 09.05.11.darivuvazar." + alive + "-0.partial", true, true},   // its writer is here
        {"notas.txt." + gone + "-0.partial", true, true},                          // not a snapshot
        {"notas.txt", true, true},
    };
    for (const Case& c : cases) {
        writeText(versions / c.name, "{\"pela metade");
        // Ages are judged by the files' own times, which do not follow the fixture's clock, so the
        // old cases are set back five minutes in real file time. The others keep the time they
        // were just written.
        if (c.old) fs::last_write_time(versions / c.name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    // Taking a snapshot is what triggers the clean-up; no separate call is needed.
    tovik::ProjectFiles::keepVersion(file, 30, clock->now());
    for (const Case& c : cases) EXPECT_EQ(fs::exists(versions / c.name), c.stays) << c.name;
    // Only the snapshot just taken is listed: partials that stay on disk must not be offered as
    // versions.
    EXPECT_EQ(tovik::ProjectFiles::versions(file).size(), 1u);
}

TEST_F(ProjectFiles, restoringAVersionIsOneUndoableStep) {
    fs::path file = folder_ / "Aula.darivuvazar";
    Editor& e = editing(file, withClips({2}));
    Project old = withClips({9});
    // A file without a version stands for an old one, and the restored project has to equal it
    // exactly, missing version included. The 25 appears only in what the save writes to disk.
    old.version.reset();
    writeText(folder_ / "velha.darivuvazar", encode(old));
    Project before = e.project();
    e.files().restoreVersion(folder_ / "velha.darivuvazar");
    EXPECT_EQ(e.project(), old);
    EXPECT_EQ(e.notice(), "Voltou para a versão escolhida (Ctrl+Z desfaz)");
    // Changes are normally committed to the history after a delay. The restore commits at once, so
    // letting that delay pass must not add a second step, or one undo would no longer bring the
    // earlier project back.
    size_t steps = e.history().size();
    clock->advance(150);
    EXPECT_EQ(e.history().size(), steps);  // already committed
    EXPECT_EQ(stored(file)["version"], 25);
    e.undo();
    EXPECT_EQ(e.project(), before);
    e.redo();
    EXPECT_EQ(e.project(), old);
}

TEST_F(ProjectFiles, aVersionFromANewerProgramOrElsewhereIsRefused) {
    Editor& e = editing(folder_ / "Aula.darivuvazar", withClips({2}));
    Project current = e.project();
    Project newer = withClips({5});
    // One above the 25 that this program writes is enough to be refused.
    newer.version = 26;
    writeText(folder_ / "nova.darivuvazar", encode(newer));
    e.files().restoreVersion(folder_ / "nova.darivuvazar");
    EXPECT_EQ(e.error(), "Essa versão é de um app mais novo");
    Project remote = withClips({5});
    // The file itself decodes well, but its source is a web address and not a local file, so it is
    // turned down for where it points.
    remote.source = *Url::parse("https://exemplo.com/video.mp4");
    writeText(folder_ / "remota.darivuvazar", encode(remote));
    e.files().restoreVersion(folder_ / "remota.darivuvazar");
    EXPECT_EQ(e.error(), "Este projeto aponta para um arquivo que não está neste computador.");
    e.files().restoreVersion(folder_ / "nao-existe.darivuvazar");
    EXPECT_EQ(e.error(), "Não deu para abrir nao-existe.darivuvazar: o arquivo não existe.");
    // After three refusals the project is as it was: each check comes before anything is replaced.
    EXPECT_EQ(e.project(), current);
}

TEST_F(ProjectFiles, saveAsWithoutVideoOrWithoutAnswerDoesNothing) {
    Editor& e = make();
    // The editor holds no video yet, so there is nothing to save. The second call below has a
    // video but gets no answer from the panel; neither may leave a file URL behind.
    e.files().saveAs();
    e.setProject(withClips({2}));
    e.files().saveAs();  // headless: the panel is cancelled
    EXPECT_FALSE(e.files().fileURL());
}

// A shell that answers the save panel with a preset path, or with a cancel when answer is empty,
// and remembers which folder and name were proposed. It also counts requests to close its window
// without closing anything.
struct ChosenShell : HeadlessShell {
    std::optional<fs::path> answer;
    fs::path askedFolder;
    std::string proposed;
    bool window = true;
    int closed = 0;
    void chooseSaveFile(const fs::path& folder, const std::string& name, const FileTypes&,
                        ShellAnswer<std::optional<fs::path>> answered) override {
        askedFolder = folder, proposed = name;
        // Answers before returning, so a test can check the outcome straight after saveAs().
        answered(answer);
    }
    bool hasWindow() const override { return window; }
    void closeWindow() override { ++closed; }
};

TEST_F(ProjectFiles, saveAsWritesTheNewFileAndLeavesTheOldOne) {
    auto shell = std::make_shared<ChosenShell>();
    shell->answer = folder_ / "Nova.darivuvazar";
    auto s = services();
    s.shell = shell;
    Editor& e = make(s);
    e.files().setFileURL(Url::file((folder_ / "Velha.darivuvazar").string()));
    // The video lies in "videos", away from the project file, so the test can tell which of the
    // two folders the panel opens in: it is the video's, while the proposed name comes from the
    // project file.
    e.setProject(withClips({2}, (folder_ / "videos" / "fala.mov").string()));
    // Lets the old file be written first; otherwise its presence at the end would prove nothing.
    clock->advance(150);
    e.files().saveAs();
    EXPECT_EQ(shell->proposed, "Velha.darivuvazar");
    EXPECT_EQ(shell->askedFolder, folder_ / "videos");
    EXPECT_EQ(e.files().fileURL()->path(), (folder_ / "Nova.darivuvazar").string());
    EXPECT_TRUE(fs::exists(folder_ / "Nova.darivuvazar"));
    EXPECT_TRUE(fs::exists(folder_ / "Velha.darivuvazar"));
}

TEST_F(ProjectFiles, closingResetsTheDocumentAndKeepsItsFiles) {
    fs::path file = folder_ / "Aula.darivuvazar";
    Editor& e = editing(file, withClips({2}));
    // From here on the test gives each piece of state a value different from its default, so that
    // a reset that misses one shows up below.
    e.setSelection(Uuid::random());
    e.timeline().setMarkIn(1);
    e.agent().setChatLog({{"eu", "oi"}});
    e.setAba(Aba::ia);
    e.timeline().setBigPreview(true);
    e.setError("fica");
    // Leaves a change still waiting for its delayed commit and save when the project is closed.
    e.change([](Project& p) { p.name = "x"; });
    e.files().closeProject();
    // Runs whatever was still due, so the checks also show that no late step brings back the old
    // project, its file URL or its history.
    clock->advance(150);
    EXPECT_EQ(e.project(), Project());
    EXPECT_TRUE(e.history().empty() && e.future().empty());
    EXPECT_FALSE(e.files().fileURL() || e.files().savedAt() || e.selection() || e.timeline().markIn());
    EXPECT_TRUE(e.agent().chatLog().empty());
    EXPECT_EQ(e.aba(), Aba::modelos);
    EXPECT_FALSE(e.timeline().bigPreview());
    // The error is the exception to the reset: a message raised before or during the close must
    // still reach the user.
    EXPECT_EQ(e.error(), "fica");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(tovik::ProjectFiles::versions(file).size(), 1u);
}

// Reports a fixed length of 2.5 s, which the kept take must end up with as its duration, and notes
// whether it was stopped.
struct StoppableRecorder : VoiceRecorder {
    double length = 2.5;
    bool stopped = false;
    double currentTime() const override { return length; }
    void stop() override { stopped = true; }
};

TEST_F(ProjectFiles, closingStopsAVoiceOverAndKeepsTheTakeInTheFile) {
    fs::path file = folder_ / "Aula.darivuvazar";
    Editor& e = editing(file, withClips({4}));
    auto recorder = std::make_shared<StoppableRecorder>();
    // The 1.5 handed over here has to return as the overlay's sourceStart.
    e.recording().voiceOver = Recording::VoiceOver{recorder, {1.5, std::nullopt}, Url::file((folder_ / "take.m4a").string())};
    e.recording().setVoiceOverSince(clock->now());
    e.files().closeProject();
    EXPECT_TRUE(recorder->stopped);
    EXPECT_FALSE(e.recording().voiceOver || e.recording().voiceOverSince());
    // The clock is not moved after closeProject(), so the take has to be added and saved within
    // the close itself, before the document is emptied.
    Project saved = decode<Project>(readText(file));
    ASSERT_EQ(saved.overlays.size(), 1u);
    EXPECT_EQ(saved.overlays[0].kind, Overlay::Kind::sound);
    EXPECT_EQ(saved.overlays[0].text, "Gravação");
    EXPECT_EQ(saved.overlays[0].sourceStart, 1.5);
    EXPECT_EQ(saved.overlays[0].duration, 2.5);
}

TEST_F(ProjectFiles, otherEmptyIdleWindowsAreClosed) {
    // Gives each editor a shell of its own, so that the close requests can be counted per window.
    auto window = [&](Project p, bool busy) -> std::pair<Editor*, std::shared_ptr<ChosenShell>> {
        auto shell = std::make_shared<ChosenShell>();
        auto s = services();
        s.shell = shell;
        Editor& e = make(s);
        e.setProject(std::move(p));
        if (busy) e.setBusy("Trabalhando…");
        return {&e, shell};
    };
    auto [caller, callerShell] = window(Project(), false);
    auto [empty, emptyShell] = window(Project(), false);
    auto [withVideo, videoShell] = window(withClips({2}), false);
    auto [working, workingShell] = window(Project(), true);
    // A window is closed only if it is empty, idle and not the caller; each of the other three
    // fails one of these conditions.
    caller->files().closeOtherEmptyWindows();
    // The check is repeated for a while and not made just once, so two seconds cover its three
    // rounds.
    clock->advance(2000);
    EXPECT_EQ(callerShell->closed, 0);
    EXPECT_EQ(emptyShell->closed, 3);  // once per check; the window would be gone after the first
    EXPECT_EQ(videoShell->closed, 0);
    EXPECT_EQ(workingShell->closed, 0);
    working->setBusy(std::nullopt);
}

TEST(AtomicWrite, aFailedReplaceLeavesTheOldFileAndNoPartial) {
    fs::path dir = home() / "tests" / "atomic";
    fs::remove_all(dir);
    fs::create_directories(dir / "alvo" / "dentro");  // a folder in the way: rename fails
    EXPECT_THROW(writeAtomically(dir / "alvo", "novo"), TovikError);
    EXPECT_TRUE(fs::is_directory(dir / "alvo" / "dentro"));
    EXPECT_FALSE(fs::exists(dir / "alvo.partial"));

    writeAtomically(dir / "a.txt", "um");
    // With replace off, an existing target is an error and its content stays, which is what
    // protects a file that appeared in the meantime.
    EXPECT_THROW(writeAtomically(dir / "a.txt", "dois", /*replace=*/false), TovikError);
    EXPECT_EQ(readText(dir / "a.txt"), "um");
    // The name earlier versions gave their partial: gone once older than a
    // minute, left alone before (a writer of an older version at work).
    writeText(dir / "a.txt.partial", "resto de uma queda");
    // The leftover is only moments old, so this save succeeds beside it without touching it.
    writeAtomically(dir / "a.txt", "três");
    EXPECT_EQ(readText(dir / "a.txt"), "três");
    EXPECT_TRUE(fs::exists(dir / "a.txt.partial"));
    // Two minutes is past the one-minute limit, so the next save of the same target removes the
    // leftover.
    fs::last_write_time(dir / "a.txt.partial", fs::file_time_type::clock::now() - std::chrono::minutes(2));
    writeAtomically(dir / "a.txt", "quatro");
    EXPECT_FALSE(fs::exists(dir / "a.txt.partial"));

    // A writer killed between link() and unlink() left the partial as a second
    // name of the saved file: the next save into the folder removes it, and
    // leaves a partial that is another file (a writer at work) alone.
    writeAtomically(dir / "Aula.darivuvazar", "projeto", /*replace=*/false);
    // Recreates the state after such a kill: two names for one file, so its link count is 2.
    fs::create_hard_link(dir / "Aula.darivuvazar", dir / "Aula.darivuvazar.partial");
    writeText(dir / "Outra.darivuvazar.partial", "em andamento");
    writeText(dir / "Outra.darivuvazar", "antiga");
    // Saves an unrelated name, to show that the second-name clean-up covers the folder and not
    // just the target's own partial.
    writeAtomically(dir / "b.txt", "quatro", /*replace=*/false);
    EXPECT_FALSE(fs::exists(dir / "Aula.darivuvazar.partial"));
    EXPECT_EQ(readText(dir / "Aula.darivuvazar"), "projeto");
    // Back to 1: only the extra name was removed, while the content lives on under the project's
    // name.
    EXPECT_EQ(fs::hard_link_count(dir / "Aula.darivuvazar"), 1u);
    EXPECT_EQ(readText(dir / "Outra.darivuvazar.partial"), "em andamento");
}

// The partials in `dir`.
std::vector<std::string> partialsIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".partial") names.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified; sorting lets the result be compared with a
    // sorted list of expected names.
    std::sort(names.begin(), names.end());
    return names;
}

// A process number that is certainly gone: a child that ended and was reaped.
long goneProcess() {
    // The child leaves through _exit, so it runs none of the test program's exit handlers and
    // flushes none of its buffers. Waiting for it matters: until it is reaped, a dead child still
    // holds its process number and would look alive.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return long(child);
}

TEST(AtomicWrite, twoSavesOfOneFileEachLandWholeAndNeitherTakesTheOthersPartial) {
    fs::path dir = home() / "tests" / "dois";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "Aula.darivuvazar";
    writeAtomically(target, "antes");

    // Another process half-way through its save of the same file: this save
    // lands, and that one's partial stays as it was, to be renamed whole.
    const std::string theirs = "Aula.darivuvazar." + std::to_string(::getppid()) + "-7.partial";
    writeText(dir / theirs, "a outra gravação");
    writeAtomically(target, "esta gravação");
    EXPECT_EQ(readText(target), "esta gravação");
    ASSERT_EQ(partialsIn(dir), std::vector<std::string>{theirs});
    EXPECT_EQ(readText(dir / theirs), "a outra gravação");
    // Finishes the other save the way a real one would, by renaming its partial over the target:
    // the last rename wins, and with whole content.
    fs::rename(dir / theirs, target);  // the other save ends
    EXPECT_EQ(readText(target), "a outra gravação");

    // Left by a writer that is gone: kept for a minute, then removed; a
    // partial of another file or of a writer still there is never touched.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // Of the four leftovers only crashedLongAgo meets all the conditions for removal: its writer
    // is gone, it is over a minute old and it belongs to this target. Each of the others fails
    // exactly one of them.
    const std::string crashedNow = "Aula.darivuvazar." + std::to_string(goneProcess()) + "-0.partial";
    const std::string crashedLongAgo = "Aula.darivuvazar." + std::to_string(goneProcess()) + "-1.partial";
    const std::string slowButThere = "Aula.darivuvazar." + std::to_string(::getppid()) + "-2.partial";
    const std::string otherFile = "Outra.darivuvazar." + std::to_string(goneProcess()) + "-0.partial";
    for (const std::string& name : {crashedNow, crashedLongAgo, slowButThere, otherFile}) writeText(dir / name, "resto");
    for (const std::string& name : {crashedLongAgo, slowButThere, otherFile}) fs::last_write_time(dir / name, old);
    writeAtomically(target, "depois");
    std::vector<std::string> left{crashedNow, slowButThere, otherFile};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(partialsIn(dir), left);

    // Saves of one file from two threads at once: every one lands whole, the
    // file is one of them, and no partial is left of either.
    for (const std::string& name : left) fs::remove(dir / name);
    // Each text is 64 KiB of a single letter, so a file mixed from both or cut short would equal
    // neither.
    const std::string a(64 * 1024, 'a'), b(64 * 1024, 'b');
    std::atomic<int> failures{0};
    auto saves = [&](const std::string& bytes) {
        for (int i = 0; i < 150; ++i) {
            // An exception leaving a thread's function would end the whole program, so failures
            // are caught and counted here and checked after both threads have joined.
            try {
                writeAtomically(target, bytes);
            } catch (const TovikError&) {
                ++failures;
            }
        }
    };
    // std::thread copies its arguments unless they are wrapped; cref shares the strings, which
    // outlive both threads because of the joins below.
    std::thread first(saves, std::cref(a)), second(saves, std::cref(b));
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string last = readText(target);
    EXPECT_TRUE(last == a || last == b);
    EXPECT_TRUE(partialsIn(dir).empty());
}

TEST(AtomicWrite, aFailedWriteSaysTheSystemsReasonInPortuguese) {
    fs::path dir = home() / "tests" / "motivos";
    fs::remove_all(dir);
    fs::create_directories(dir / "pasta" / "dentro");
    fs::create_directories(dir / "fechada");
    // Without the write permission the folder can be entered and listed, but no file can be
    // created in it.
    fs::permissions(dir / "fechada", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        fs::path target;
        std::string said;
    };
    // The 300-letter name is too long for the file system and for the message, which shows its
    // first 60 letters, an ellipsis and its last 39: 100 characters in all.
    std::vector<Case> cases{
        {dir / "sumiu" / "a.txt", "Não deu para salvar a.txt: a pasta não existe mais."},
        {dir / std::string(300, 'n'), "Não deu para salvar " + std::string(60, 'n') + "…" + std::string(39, 'n') +
                                          ": o nome do arquivo é longo demais."},
        {dir / "pasta", "Não deu para salvar pasta: é uma pasta, não um arquivo."},
    };
    if (::geteuid() != 0)  // root writes anywhere
        cases.push_back({dir / "fechada" / "b.txt", "Não deu para salvar b.txt: sem permissão para gravar nessa pasta."});
    for (const Case& c : cases) {
        try {
            writeAtomically(c.target, "x");
            // Reached only if the write succeeded. It records a failure but lets the remaining
            // cases run.
            ADD_FAILURE() << c.target;
        } catch (const TovikError& e) {
            EXPECT_EQ(std::string(e.what()), c.said);
        }
    }
    fs::permissions(dir / "fechada", fs::perms::owner_all);
}

TEST(AtomicWrite, killingTheWriterBetweenWritesNeverLeavesATruncatedFile) {
    fs::path dir = home() / "tests" / "kill";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "Aula.darivuvazar";
    std::string small = encode(withClips({1}));
    // With 3000 clips the text is far longer than the small one, so writing it takes longer and a
    // cut-off copy cannot pass for either.
    Project big = withClips(std::vector<double>(3000, 1.0));
    std::string large = encode(big);
    // A whole file is in place before the first kill, so each round finds one to read even if its
    // child never finished a save.
    writeAtomically(file, small);
    for (int round = 0; round < 20; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Starts with the large text and alternates with the small one until killed, so a kill
            // can fall on a replacement in either direction.
            for (int i = 0;; ++i) {
                try {
                    writeAtomically(file, i % 2 ? small : large);
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        // The wait grows from 2 ms in round 0 to 15.3 ms in round 19 (2000 + 19 * 700
        // microseconds), which spreads the kills over different points of the write.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + round * 700));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Read only after the child has been reaped, so no write can still be under way.
        std::string text = readText(file);
        EXPECT_TRUE(text == small || text == large) << "round " << round << ": " << text.size() << " bytes";
    }
}

}  // namespace
}  // namespace tovik::testing
