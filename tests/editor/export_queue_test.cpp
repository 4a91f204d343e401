// The export queue with a stand-in exporter: order, states, failures that
// leave the queue running, what is revealed, post texts.
#include "editor/export_fixture.h"
#include "editor/exports.h"
#include "editor/keyboard_map.h"
#include "editor/worker.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tovik::testing {
namespace {

using Queue = ExportTest;

// Gives one line per job in list order, such as "a.mp4: running", so one comparison checks names,
// order, states and which jobs have left the list.
std::vector<std::string> states(const Editor& e) {
    std::vector<std::string> out;
    for (const auto& job : e.exports().jobs()) out.push_back(job.url.lastComponent() + ": " + stateText(job.state));
    return out;
}

// The hold makes the middle of a run observable: a.mp4 stays inside the exporter while the list is
// read and d.mp4 is queued, and the release then lets all four finish as one run.
TEST_F(Queue, jobsRunOneAtATimeInQueueOrderAndAJobQueuedMeanwhileRunsLast) {
    Editor& e = makeExporting();
    // Must come before the first enqueue, or a.mp4 could finish before the states are read and
    // d.mp4 is added.
    exporter.hold();
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
        e.exports().enqueue(withClips({2}), target(name), {}, {}, false);
    EXPECT_TRUE(e.exports().exporting());
    ASSERT_TRUE(spinUntil([&] { return exporter.started().size() == 1; }));
    EXPECT_EQ(states(e), (std::vector<std::string>{"a.mp4: running", "b.mp4: waiting", "c.mp4: waiting"}));
    e.exports().enqueue(withClips({2}), target("d.mp4"), {}, {}, false);
    exporter.release();
    ASSERT_TRUE(spinUntil([&] { return idle(e); }));

    EXPECT_EQ(exporter.started(), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4", "d.mp4"}));
    EXPECT_EQ(states(e),
              (std::vector<std::string>{"a.mp4: done", "b.mp4: done", "c.mp4: done", "d.mp4: done"}));
    ASSERT_EQ(shell->reveals.size(), 1u);  // one reveal for the whole run
    EXPECT_EQ(shell->reveals[0].size(), 4u);
    EXPECT_EQ(readText(folder_ / "d.mp4"), "d.mp4");
    EXPECT_FALSE(e.error());
    settle(50);
    for (const auto& job : e.exports().jobs()) EXPECT_EQ(job.progress, 0.5);
}

TEST_F(Queue, aFailedJobIsMarkedNamedInTheErrorAndTheNextStillRuns) {
    Editor& e = makeExporting();
    exporter.setFailing({"Aula-9x16.mp4"});
    e.exports().enqueue(withClips({2}), target("Aula-9x16.mp4"), {}, {}, false);
    e.exports().enqueue(withClips({2}), target("Aula-1x1.mp4"), {}, {}, false);
    ASSERT_TRUE(spinUntil([&] { return idle(e); }));

    EXPECT_EQ(e.exports().jobs()[0].state, ExportJob::State(ExportJob::Failed{"Não deu para exportar"}));
    EXPECT_EQ(e.error(), "Aula-9x16.mp4: Não deu para exportar");
    EXPECT_EQ(e.exports().jobs()[1].state, ExportJob::State(ExportJob::Done{}));
    ASSERT_EQ(shell->reveals.size(), 1u);
    EXPECT_EQ(shell->reveals[0], (std::vector<fs::path>{folder_ / "Aula-1x1.mp4"}));

    // Queuing again drops the done job and keeps the failed one.
    exporter.setFailing({});
    // The states are read straight after this call, with no spin between, so c.mp4 is still
    // waiting. The test ends with that job pending; TearDown spins until the editor is idle.
    e.exports().enqueue(withClips({2}), target("c.mp4"), {}, {}, false);
    EXPECT_EQ(states(e), (std::vector<std::string>{"Aula-9x16.mp4: failed(\"Não deu para exportar\")",
                                                   "c.mp4: waiting"}));
}

// Both editors share the fixture's shell, so the single check at the end covers the run with
// revealing off and the run in which both jobs fail.
TEST_F(Queue, nothingIsRevealedWhenRevealingIsOffOrEveryJobFailed) {
    Editor& quiet = makeExporting();
    quiet.exports().revealsExports = false;
    quiet.exports().enqueue(withClips({2}), target("a.mp4"), {}, {}, false);
    ASSERT_TRUE(spinUntil([&] { return idle(quiet); }));
    // The file proves that the job succeeded, so the missing reveal comes from the setting and not
    // from a failure.
    EXPECT_TRUE(fs::exists(folder_ / "a.mp4"));

    Editor& failing = makeExporting();
    exporter.setFailing({"b.mp4", "c.mp4"});
    failing.exports().enqueue(withClips({2}), target("b.mp4"), {}, {}, false);
    failing.exports().enqueue(withClips({2}), target("c.mp4"), {}, {}, false);
    ASSERT_TRUE(spinUntil([&] { return idle(failing); }));
    EXPECT_TRUE(shell->reveals.empty());
}

TEST_F(Queue, aJobCarriesItsOwnProjectAndTheSmallFileSetting) {
    Editor& e = makeExporting();
    // Set before the enqueue because the job takes its small flag from the queue's setting, while
    // audioOnly comes from the last argument of enqueue.
    e.exports().setSmallFile(true);
    Project p = withClips({1, 2});
    e.exports().enqueue(p, target("a.mp4"), std::pair{1.0, 2.0}, {}, true);
    const ExportJob& job = e.exports().jobs().back();
    EXPECT_TRUE(job.small);
    EXPECT_TRUE(job.audioOnly);
    EXPECT_EQ(job.project.clips, p.clips);
    EXPECT_EQ(job.range, (std::pair{1.0, 2.0}));
    EXPECT_EQ(job.progress, 0);
    ASSERT_TRUE(spinUntil([&] { return idle(e); }));
}

TEST_F(Queue, aJobWithAPostWritesItsTextBesideTheMovie) {
    Editor& e = makeExporting();
    AI::Post post{"Três dicas", "Salve para depois.", {"dica", "#video"}};
    e.exports().enqueue(withClips({2}), target("Aula-9x16.mp4"), {}, post, false);
    e.exports().enqueue(withClips({2}), target("sem-post.mp4"), {}, {}, false);
    ASSERT_TRUE(spinUntil([&] { return idle(e); }));
    // Title, caption and tags are parted by blank lines, and each tag gets a "#" in front of it as
    // it stands, so "#video" becomes "##video".
    EXPECT_EQ(readText(folder_ / "Aula-9x16.txt"), "Três dicas\n\nSalve para depois.\n\n#dica ##video\n");
    EXPECT_FALSE(fs::exists(folder_ / "sem-post.txt"));
    // Without tags the tag line is empty but keeps its newline, which gives three newlines after
    // the caption.
    EXPECT_EQ(Exports::postText({"T", "C", {}}), "T\n\nC\n\n\n");
}

TEST_F(Queue, emptyingTheListWhileAJobRunsStillFinishesItsFileAndPost) {
    Editor& e = makeExporting();
    exporter.hold();
    e.exports().enqueue(withClips({2}), target("a.mp4"), {}, AI::Post{"T", "C", {"x"}}, false);
    ASSERT_TRUE(spinUntil([&] { return exporter.started().size() == 1; }));
    // The job is already inside the exporter here, so its file, its post and the reveal must come
    // about without its entry in the list.
    e.exports().setJobs({});
    exporter.release();
    ASSERT_TRUE(spinUntil([&] { return idle(e); }));
    settle(50);  // late progress reports find nothing to update
    EXPECT_TRUE(e.exports().jobs().empty());
    EXPECT_TRUE(fs::exists(folder_ / "a.mp4"));
    EXPECT_TRUE(fs::exists(folder_ / "a.txt"));
    ASSERT_EQ(shell->reveals.size(), 1u);
}

TEST_F(Queue, aJobRunsWhileEveryThreadOfTheGlobalPoolIsTaken) {
    // The automatic edit's long jobs (words, faces) sit on the work pool;
    // a queued export must not wait behind them.
    QThreadPool& pool = workPool();
    std::mutex mutex;
    std::condition_variable freed;
    bool free = false;
    std::vector<QFuture<void>> holding;
    // One blocker per thread fills the pool before the export is queued. The blockers use the
    // mutex, condition and flag above by reference, so they must all end before this function
    // returns.
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        holding.push_back(QtConcurrent::run(&pool, [&] {
            std::unique_lock lock(mutex);
            // The predicate lets a blocker that starts only after the release pass at once instead
            // of waiting for a notification that has already gone out.
            freed.wait(lock, [&] { return free; });
        }));
    Editor& e = makeExporting();
    e.exports().enqueue(withClips({2}), target("a.mp4"), {}, {}, false);
    // The result is kept and asserted only after the blockers are joined. A failing ASSERT here
    // would return at once and leave them waiting on destroyed locals.
    const bool ran = spinUntil([&] { return idle(e); });
    {
        std::lock_guard lock(mutex);
        free = true;
    }
    freed.notify_all();
    for (QFuture<void>& f : holding) f.waitForFinished();
    ASSERT_TRUE(ran);
    EXPECT_EQ(e.exports().jobs()[0].state, ExportJob::State(ExportJob::Done{}));
}

TEST(ExportJobState, printsTheCaseNamesTheCommandLineShows) {
    struct Case {
        ExportJob::State state;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{ExportJob::Waiting{}, "waiting"},
                                           {ExportJob::Running{}, "running"},
                                           {ExportJob::Done{}, "done"},
                                           {ExportJob::Failed{"Não deu"}, "failed(\"Não deu\")"},
                                           {ExportJob::Failed{"a \"b\" \\ c"}, "failed(\"a \\\"b\\\" \\\\ c\")"}})
        EXPECT_EQ(stateText(c.state), c.text);
}


// Cancelar (and Esc with nothing else to leave) stops the running export at
// its next look at the token and drops the waiting ones: no file, no error,
// the jobs gone from the list, a short notice.
TEST_F(Queue, aCancelStopsTheRunningExportAndDropsTheWaitingOnes) {
    // Each round has its own editor and flag, and neither may leave a file, so the shared folder
    // does not mix the two rounds.
    for (const bool byEsc : {false, true}) {
        Editor& e = makeExporting();
        // Shared ownership, because the exporter that captures the flag stays with its editor,
        // which the fixture keeps beyond this round.
        auto running = std::make_shared<std::atomic<bool>>(false);
        e.exports().exporter = [running](const ExportJob& job, const ProgressFn& progress) {
            *running = true;
            for (int i = 0;; ++i) {  // a writer that only a cancel ends
                if (job.cancel.cancelled()) throw TovikError("Exportação cancelada", "cancelada");
                // The reported fraction runs from 0 to 0.99 and starts over, so i = 250 reports
                // 0.5.
                if (progress) progress({{}, double(i % 100) / 100});
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        e.exports().revealsExports = false;
        e.exports().enqueue(withClips({2}), target("a.mp4"), {}, {}, false);
        e.exports().enqueue(withClips({2}), target("b.mp4"), {}, {}, false);
        // The cancel has to meet a job that is really running; the list check below expects a.mp4
        // in that state.
        ASSERT_TRUE(spinUntil([&] { return running->load(); }));
        if (byEsc)
            EXPECT_TRUE(KeyboardMap::handle(e, {Qt::Key_Escape}));
        else
            EXPECT_TRUE(e.exports().cancelExports());
        // Waiting jobs leave the list within the cancel call itself. The running one stays listed
        // until its exporter sees the token and throws.
        EXPECT_EQ(states(e), (std::vector<std::string>{"a.mp4: running"}));
        // Nothing but the token ends the exporter's loop, so becoming idle proves that the cancel
        // reached the job. Its exception then shows up as a notice, not as an error or a failed
        // job.
        ASSERT_TRUE(spinUntil([&] { return idle(e); }, 5000));
        EXPECT_TRUE(e.exports().jobs().empty());
        EXPECT_FALSE(e.error());
        EXPECT_EQ(e.notice(), "Exportação cancelada");
        EXPECT_FALSE(fs::exists(folder_ / "a.mp4"));
        EXPECT_FALSE(fs::exists(folder_ / "b.mp4"));
        EXPECT_FALSE(e.exports().cancelExports()) << "nothing left to stop";
    }
}

}  // namespace
}  // namespace tovik::testing
