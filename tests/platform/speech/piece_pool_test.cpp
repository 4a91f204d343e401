#include "platform/speech/piece_pool.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tovik {
namespace {

int ownNiceness() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, id_t(::gettid()));
}

// Piece i says "w<i>"; the order the pieces were taken in is kept.
struct PieceRecorder {
    std::mutex mutex;
    std::vector<std::size_t> taken;
    std::vector<std::size_t> by;  // the worker of each taken piece
    std::vector<int> niceness;
    std::vector<int> policy;

    speech::PieceJob job() {
        return [this](std::size_t worker, std::size_t piece, const std::atomic<bool>&) {
            std::lock_guard lock(mutex);
            taken.push_back(piece);
            by.push_back(worker);
            niceness.push_back(ownNiceness());
            policy.push_back(::sched_getscheduler(0));
            return std::vector<speech::Word>{{"w" + std::to_string(piece), double(piece), double(piece) + 1, 1.0}};
        };
    }
};

std::vector<std::string> pieceTexts(const std::vector<speech::Word>& words) {
    std::vector<std::string> out;
    for (const auto& w : words) out.push_back(w.text);
    return out;
}

TEST(SpeechPiecePool, costlierPiecesStartFirstAndTheWordsStayInPieceOrder) {
    const std::vector<std::string> inOrder{"w0", "w1", "w2", "w3", "w4"};
    struct Case {
        std::vector<double> cost;
        std::vector<std::size_t> taken;  // by one worker
    } cases[] = {
        {{}, {0, 1, 2, 3, 4}},                // no costs: piece order
        {{2, 9, 2, 12, 1}, {3, 1, 0, 2, 4}},  // equal costs keep piece order
        {{1, 2}, {0, 1, 2, 3, 4}},            // a list of the wrong length is no order
    };
    for (const Case& c : cases) {
        PieceRecorder recorder;
        auto words = speech::recogniseAll(5, 1, recorder.job(), "", {}, nullptr, c.cost);
        EXPECT_EQ(recorder.taken, c.taken) << ::testing::PrintToString(c.cost);
        EXPECT_EQ(pieceTexts(words), inOrder);
    }
}

// Lowered to the bottom, the workers also run only on idle processors.
TEST(SpeechPiecePool, workersRunNicerThanTheCallerWhoseThreadStaysAsItWas) {
    const int before = ownNiceness();
    ASSERT_EQ(errno, 0);
    ASSERT_LT(before, 19);
    const int policyBefore = ::sched_getscheduler(0);
    for (int asked : {0, 3, 40}) {
        PieceRecorder recorder;
        speech::recogniseAll(4, 2, recorder.job(), "", {}, nullptr, {}, asked);
        ASSERT_EQ(recorder.niceness.size(), 4u);
        for (int n : recorder.niceness) EXPECT_EQ(n, std::min(19, before + asked)) << asked;
        const int expected = before + asked >= 19 ? SCHED_IDLE : policyBefore;
        for (int p : recorder.policy) EXPECT_EQ(p, expected) << asked;
        EXPECT_EQ(ownNiceness(), before);
        EXPECT_EQ(::sched_getscheduler(0), policyBefore);
    }
}

// Worker 0 is ready only after worker 1 has finished a piece: the costliest
// piece went to worker 1, the one ready first. A start that throws fails the call.
TEST(SpeechPiecePool, theCostliestPieceGoesToTheWorkerReadyFirst) {
    PieceRecorder recorder;
    const std::vector<double> cost{1, 5, 2};
    std::atomic<int> started{0};
    auto start = [&](std::size_t worker, const std::atomic<bool>&) {
        ++started;
        if (worker != 0) return;
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(recorder.mutex);
                if (!recorder.taken.empty()) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    auto words = speech::recogniseAll(3, 2, recorder.job(), "", {}, nullptr, cost, 0, start);
    EXPECT_EQ(pieceTexts(words), (std::vector<std::string>{"w0", "w1", "w2"}));
    EXPECT_EQ(started.load(), 2);
    ASSERT_FALSE(recorder.taken.empty());
    EXPECT_EQ(recorder.taken.front(), 1u);
    EXPECT_EQ(recorder.by.front(), 1u);

    PieceRecorder none;
    auto failing = [](std::size_t, const std::atomic<bool>&) { throw std::runtime_error("sem modelo"); };
    EXPECT_THROW(speech::recogniseAll(3, 2, none.job(), "", {}, nullptr, {}, 0, failing), std::runtime_error);
    EXPECT_TRUE(none.taken.empty());
}

// A worker finishes as soon as no piece is left for it, while the slow
// piece of another is still heard; a finish that throws fails the call.
TEST(SpeechPiecePool, aWorkerFinishesWhenNoPieceIsLeftForIt) {
    std::atomic<bool> slowDone{false};
    std::mutex mutex;
    std::vector<std::pair<std::size_t, bool>> finished;  // (worker, slow piece done then)
    auto job = [&](std::size_t, std::size_t piece, const std::atomic<bool>&) {
        if (piece == 0) {
            for (int i = 0; i < 500; ++i) {
                {
                    std::lock_guard lock(mutex);
                    if (!finished.empty()) break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            slowDone = true;
        }
        return std::vector<speech::Word>{{"w" + std::to_string(piece), double(piece), double(piece) + 1, 1.0}};
    };
    auto finish = [&](std::size_t worker, const std::atomic<bool>&) {
        std::lock_guard lock(mutex);
        finished.emplace_back(worker, slowDone.load());
    };
    const std::vector<double> cost{5, 1, 1};
    auto words = speech::recogniseAll(3, 2, job, "", {}, nullptr, cost, 0, {}, finish);
    EXPECT_EQ(pieceTexts(words), (std::vector<std::string>{"w0", "w1", "w2"}));
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_FALSE(finished[0].second) << "the first finish waited for the slow piece";
    EXPECT_NE(finished[0].first, finished[1].first);

    PieceRecorder recorder;
    auto failing = [](std::size_t, const std::atomic<bool>&) { throw std::runtime_error("sem volta"); };
    EXPECT_THROW(speech::recogniseAll(2, 2, recorder.job(), "", {}, nullptr, {}, 0, {}, failing), std::runtime_error);
}

}  // namespace
}  // namespace tovik
