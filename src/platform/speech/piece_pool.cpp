/*
 * Spreads numbered jobs over a short-lived thread pool and joins their word lists by piece number.
 * Workers draw positions from one shared counter, look up the piece in a cost-sorted order, and
 * store its words in that piece's own slot, so finishing order does not matter. One flag, raised
 * by a failure or a cancel, ends the drawing; the caller sleeps on a condition variable until the
 * workers have checked out.
 */
#include "platform/speech/piece_pool.h"

#include "document/tovik_error.h"
#include "platform/threads/niceness.h"
#include "platform/threads/processors.h"


#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

namespace tovik::speech {

std::vector<Word> recogniseAll(std::size_t count, std::size_t workers, const PieceJob& job, std::string_view step,
                               const Progress& progress, const std::atomic<bool>* cancel, std::span<const double> cost,
                               int niceness, const WorkerStart& start, const WorkerStart& finish,
                               const PieceLoad& load) {
    if (count == 0) return {};
    if (cancel && cancel->load()) throw TovikError("Transcrição cancelada.");
    // At least one worker, and no more than there are pieces: 0 asked for 5 pieces gives 1, 8
    // asked for 3 gives 3.
    workers = std::clamp<std::size_t>(workers, 1, count);

    // Everything the workers touch is declared before them, so it outlives
    // the threads; the pool joins when it goes out of scope, on every path.
    std::vector<std::vector<Word>> found(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::mutex taking;  // holds taking and loading together, so loads come in taken order
    std::condition_variable changed;
    std::size_t finished = 0, done = 0;
    std::exception_ptr failure;
    // The order pieces are taken in; stable, so equal costs keep piece order.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Costs of any other length are ignored and pieces go in number order. Costs {2, 5, 5} give
    // the order 1, 2, 0.
    if (cost.size() == count)
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });

    auto work = [&](std::size_t worker) {
        threads::lowerThisThread(niceness);
        try {
            if (start && !stop.load()) start(worker, stop);
            while (!stop.load()) {
                std::size_t i = 0;
                if (load) {
                    std::lock_guard lock(taking);
                    const std::size_t taken = next++;
                    // The counter runs past `count`, as each worker that finds nothing left still
                    // raises it, so this test must come before `order` is read.
                    if (taken >= count) break;
                    i = order[taken];
                    load(worker, i, stop);
                } else {
                    const std::size_t taken = next++;
                    if (taken >= count) break;
                    i = order[taken];
                }
                // A stop may have come during the load; the piece is then dropped unheard.
                if (stop.load()) break;
                std::vector<Word> words = job(worker, i, stop);
                std::lock_guard lock(mutex);
                found[i] = std::move(words);
                ++done;
                changed.notify_all();
            }
            if (finish) finish(worker, stop);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
        // Reached after a failure too: the caller waits for `finished` to match the pool, and
        // would wait forever for a thread that left uncounted.
        std::lock_guard lock(mutex);
        ++finished;
        changed.notify_all();
    };

    {
        std::vector<std::jthread> pool;
        try {
            for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work, w);
            std::unique_lock lock(mutex);
            // No real count equals this, so the first wake reports progress even at 0 pieces done.
            std::size_t told = std::size_t(-1);
            while (finished < pool.size()) {
                changed.wait_for(lock, std::chrono::milliseconds(100));
                if (cancel && cancel->load()) stop = true;
                if (progress && done != told) {
                    told = done;
                    // Unlocked so that a slow callback does not hold up workers storing their
                    // words.
                    lock.unlock();
                    progress(step, double(told) / double(count));
                    lock.lock();
                }
            }
        } catch (...) {
            stop = true;  // the pool's destructor joins before this propagates
            throw;
        }
    }

    // Looked at before `stop`, which a failure also sets; the other way round, it would be
    // reported as a cancel.
    if (failure) std::rethrow_exception(failure);
    if (stop.load()) throw TovikError("Transcrição cancelada.");
    std::vector<Word> words;
    for (auto& list : found) words.insert(words.end(), std::make_move_iterator(list.begin()),
                                          std::make_move_iterator(list.end()));
    if (progress) progress(step, 1.0);
    return words;
}

std::size_t usableProcessors() { return threads::usableProcessors(); }

}  // namespace tovik::speech
