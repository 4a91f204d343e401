/*
 * Exercises long operations: coroutines handed to Editor::work, which shows a busy label until
 * they end. The tests hold an operation at a gate, let it throw, send a job to a worker thread or
 * cancel it, then wait with spinUntil or settle before looking at the label, the error, the log or
 * the history. The order matters: work() returns before the operation's body has run, so nothing
 * the body does can be checked until that wait is over.
 */
#include "document/tovik_error.h"
#include "editor/keyboard_map.h"
#include "editor/worker.h"
#include "editor_fixture.h"
#include "platform/log/log.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tovik::testing {
namespace {

using LongOperations = EditorTest;

// An operation that waits until the test opens its gate (on the virtual clock).
struct Gate {
    bool open = false;
    bool ended = false;
};

// The returned lambda is itself a coroutine, so gate and then live in the closure, not in the
// coroutine frame: the callable has to outlive the last resume. The gate is shared so that test
// and operation can both reach it, whichever finishes first.
Editor::Operation waitingFor(std::shared_ptr<Gate> gate, std::function<void()> then = {}) {
    return [gate, then]() -> QCoro::Task<> {
        while (!gate->open) co_await nextTurn();
        if (then) then();
        // Set after then has run, so a test that waits for ended may check what then did.
        gate->ended = true;
    };
}

TEST_F(LongOperations, workReturnsBeforeTheOperationStartsAndClearsBusyAtItsEnd) {
    Editor& e = make();
    // An error already on show, to prove that an operation that ends well leaves it alone.
    e.setError("antes");
    bool started = false;
    e.work("Procurando silêncios…", [&]() -> QCoro::Task<> {
        started = true;
        co_return;
    });
    EXPECT_FALSE(started);
    EXPECT_EQ(e.busy(), "Procurando silêncios…");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_TRUE(started);
    EXPECT_EQ(e.error(), "antes");
}

TEST_F(LongOperations, aThrownSentenceBecomesTheError) {
    Editor& e = make();
    e.setNotice("fica");
    e.work("Exportando…", []() -> QCoro::Task<> {
        // Suspends first, so the throw comes out of a resumed coroutine and not out of its first
        // step.
        co_await nextTurn();
        throw TovikError("O vídeo não tem áudio", "detalhe para o desenvolvedor");
    });
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.error(), "O vídeo não tem áudio");
    EXPECT_EQ(e.notice(), "fica");
    // The log holds the sentence and, on the next line indented by four spaces, the developer's
    // detail, which e.error() must not show.
    EXPECT_NE(readText(diagnosis::file()).find("O vídeo não tem áudio\n    detalhe para o desenvolvedor"),
              std::string::npos);
}

TEST_F(LongOperations, anyOtherExceptionShowsAPortugueseSentenceAndLogsItsText) {
    Editor& e = make();
    e.work("Exportando…", []() -> QCoro::Task<> {
        co_await nextTurn();
        throw std::filesystem::filesystem_error("cannot open", fs::path("/home/ana/segredo.mp4"),
                                                std::make_error_code(std::errc::io_error));
    });
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.error(), "Algo deu errado. Os detalhes foram anotados no registro.");
    EXPECT_NE(readText(diagnosis::file()).find("/home/ana/segredo.mp4"), std::string::npos);
}

TEST_F(LongOperations, theNewestOperationOwnsTheBusyLabel) {
    Editor& e = make();
    auto a = std::make_shared<Gate>(), b = std::make_shared<Gate>();
    e.work("A…", waitingFor(a));
    e.work("B…", waitingFor(b));
    // A ends first although B is newer; its end must not clear a label that now belongs to B.
    a->open = true;
    ASSERT_TRUE(spinUntil([&] { return a->ended; }));
    EXPECT_EQ(e.busy(), "B…");
    b->open = true;
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
}

TEST_F(LongOperations, aNewerOperationThatEndsFirstClearsBusyForGood) {
    Editor& e = make();
    auto a = std::make_shared<Gate>(), b = std::make_shared<Gate>();
    // A still sets an error after B has cleared the label: the late result is kept, but must not
    // make the editor busy again.
    e.work("A…", waitingFor(a, [&] { e.setError("A falhou tarde"); }));
    e.work("B…", waitingFor(b));
    b->open = true;
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    a->open = true;
    ASSERT_TRUE(spinUntil([&] { return a->ended; }));
    // ended is set inside the coroutine, just before it finishes, so a little more time is needed
    // for what the editor does at its end.
    settle(20);
    EXPECT_FALSE(e.busy());
    EXPECT_EQ(e.error(), "A falhou tarde");
}

TEST_F(LongOperations, stepAndProgressTextsShowOnlyWhileBusy) {
    Editor& e = make();
    auto step = e.showStep();
    auto progress = e.showProgress("Tirando o objeto de todos os quadros…");
    // With no operation running both texts must be dropped; otherwise a late report would leave a
    // label that nothing clears.
    step("Cortando…");
    progress(0.5);
    settle(20);
    EXPECT_FALSE(e.busy());

    auto gate = std::make_shared<Gate>();
    e.work("Removendo…", waitingFor(gate));
    struct Case {
        double fraction;
        const char* text;
    };
    // Percentages are cut, not rounded (0.456 gives 45%, 0.999 gives 99%), and finite values are
    // held between 0 and 100. The last case leaves 0% on show, which the check after the
    // non-finite values relies on.
    for (const Case& c : {Case{0.456, "Tirando o objeto de todos os quadros… 45%"},
                          Case{1.0, "Tirando o objeto de todos os quadros… 100%"},
                          Case{0.999, "Tirando o objeto de todos os quadros… 99%"},
                          Case{1.7, "Tirando o objeto de todos os quadros… 100%"},
                          Case{-0.2, "Tirando o objeto de todos os quadros… 0%"}}) {
        progress(c.fraction);
        ASSERT_TRUE(spinUntil([&] { return e.busy() == c.text; }, 2000)) << c.fraction;
    }
    // Non-finite fractions are ignored, not clamped: infinity must not turn into 100% as 1.7 does.
    progress(std::nan(""));
    progress(INFINITY);
    settle(20);
    EXPECT_EQ(e.busy(), "Tirando o objeto de todos os quadros… 0%");
    step("Gerando legendas no computador…");
    ASSERT_TRUE(spinUntil([&] { return e.busy() == "Gerando legendas no computador…"; }, 2000));
    gate->open = true;
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
}

TEST_F(LongOperations, stepTextsFromWorkerThreadsArriveInOrderOnTheMainThread) {
    Editor& e = make();
    std::vector<std::string> seen;
    // Connected without a context object, the lambda runs in whichever thread emits the signal, so
    // the thread check does test the emitter.
    QObject::connect(&e, &Editor::busyChanged, [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        if (e.busy()) seen.push_back(*e.busy());
    });
    auto step = e.showStep();
    e.work("Início…", [step]() -> QCoro::Task<> {
        auto job = [step] {
            for (int i = 0; i < 5; ++i) step("passo " + std::to_string(i));
        };
        co_await onWorker(std::move(job));
        co_await nextTurn();
    });
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    // "Início…" and the five steps, none merged or lost; the connection is made before work(), so
    // the first label is counted too.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[5], "passo 4");
}

TEST_F(LongOperations, theOperationKeepsItsEditorAlive) {
    std::weak_ptr<Editor> weak;
    auto gate = std::make_shared<Gate>();
    {
        auto e = Editor::create(services());
        weak = e;
        e->work("Segurando…", waitingFor(gate));
    }
    // The only shared_ptr of the test is gone here, so the running operation must hold one; it is
    // released once the gate opens and the operation ends.
    EXPECT_FALSE(weak.expired());
    gate->open = true;
    ASSERT_TRUE(spinUntil([&] { return weak.expired(); }));
}


// A job started with its own token: its engine reports as it goes until it
// is stopped, then it would commit. Esc (as the card's Cancelar) stops it:
// the engine ends at its next report, nothing is committed, nothing is said.
TEST_F(LongOperations, aCancelledJobStopsAtItsNextReportAndCommitsNothing) {
    Editor& e = make();
    const int before = int(e.history().size());
    auto reports = std::make_shared<std::atomic<int>>(0);
    e.work("Invertendo o trecho…", [&e, reports](CancelToken cancel) -> QCoro::Task<> {
        // The loop has no exit of its own, so it can only end by progress() throwing once the
        // token it was given is cancelled.
        auto engine = [reports, progress = e.showProgress("Invertendo o trecho… ", cancel)] {
            for (int i = 0;; ++i) {  // never ends by itself
                progress(double(i % 100) / 100);
                ++*reports;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        co_await onWorker(std::move(engine));
        // Reached only if the worker's job returns normally; a job that ends by an exception skips
        // this commit.
        e.change([](Project& p) { p.handle = "meio feito"; });
    });
    ASSERT_TRUE(e.cancellable());
    // Several reports must have come in, so that Esc hits an engine in the middle of its run.
    ASSERT_TRUE(spinUntil([&] { return *reports > 3; }));
    EXPECT_TRUE(KeyboardMap::handle(e, {Qt::Key_Escape}));
    EXPECT_FALSE(e.busy()) << "the window is free at once";
    // The label goes at once, but the worker may still be sleeping between reports; working()
    // reaches 0 only when the operation has really ended.
    ASSERT_TRUE(spinUntil([&] { return e.working() == 0; }, 5000)) << "the engine went on after the cancel";
    EXPECT_NE(e.project().handle, std::optional<std::string>("meio feito"));
    EXPECT_EQ(int(e.history().size()), before);
    EXPECT_FALSE(e.error());
}

}  // namespace
}  // namespace tovik::testing
