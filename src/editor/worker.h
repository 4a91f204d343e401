#pragma once
// How the Editor's coroutines leave the main thread and come back.
//
//   auto job = [copies…] { return engine(copies…); };
//   T value = co_await onWorker(std::move(job));
//
// runs the blocking call on the program's work pool (or a pool given first)
// and resumes the coroutine on the main thread with its result; an
// exception thrown there is thrown again here, unchanged. The job must
// capture values only (never the Editor): the worker outlives nothing and
// shares nothing.
//
// Name the job first: GCC 12 destroys a lambda written inside a co_await
// expression twice (and rejects braced lists of elements there), so a
// co_await expression holds only named values and plain calls.
//
//   co_await nextTurn();
//
// resumes on a later turn of the main event loop.
#include "platform/threads/processors.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tovik {

namespace detail {

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
};

template <class T>
QCoro::Task<T> outcomeOf(QFuture<Outcome<T>> future) {
    Outcome<T> outcome = co_await future;
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*outcome.value);
}

}  // namespace detail

// The same on a pool of the caller's own: work that must not wait behind
// the global pool's long jobs (an export behind the words being heard).
// Not a coroutine itself, so that no coroutine frame holds the caller's
// job, a type of no linkage.
template <class F, class T = std::invoke_result_t<F>>
QCoro::Task<T> onWorker(QThreadPool& pool, F work) {
    return detail::outcomeOf<T>(QtConcurrent::run(&pool, [work = std::move(work)]() mutable -> detail::Outcome<T> {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                return {};
            } else {
                return {std::optional<T>(work()), nullptr};
            }
        } catch (...) {
            if constexpr (std::is_void_v<T>)
                return {std::current_exception()};
            else
                return {std::nullopt, std::current_exception()};
        }
    }));
}

// The pool of the program's long work, never Qt's global pool: Qt's painter
// hands parts of an image to the global pool and waits for them, so a long
// job there (the words being heard, an AI answer) froze the window for its
// whole length on one processor. One thread a processor, two at least, so
// a short job is not queued behind a long one on one processor.
inline QThreadPool& workPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;  // never destroyed: a job still running must not hold up the exit
        made->setMaxThreadCount(int(std::max(2u, threads::usableProcessors())));
        made->setExpiryTimeout(10'000);
        // Its idle threads still ran when the program's statics went after
        // the application, and crashed the exit: they end with it, a job
        // still running given a moment.
        qAddPostRoutine([] { workPool().waitForDone(2000); });
        return made;
    }();
    return *pool;
}

template <class F, class T = std::invoke_result_t<F>>
QCoro::Task<T> onWorker(F work) {
    return onWorker<F, T>(workPool(), std::move(work));
}

// Short reads that wait on a peer rather than on the processor (which AI
// answers: the local model is asked over the network). They get threads of
// their own: on a machine of one or two cores the work pool has two, and
// such a read would wait behind the words being heard, or behind
// another read that hangs until its timeout.
inline QThreadPool& waitingPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;  // never destroyed: a read still waiting must not hold up the exit
        made->setMaxThreadCount(4);
        made->setExpiryTimeout(10'000);
        qAddPostRoutine([] { waitingPool().waitForDone(2000); });
        return made;
    }();
    return *pool;
}

struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};
inline NextTurn nextTurn() { return {}; }

}  // namespace tovik
