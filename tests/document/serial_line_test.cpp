/*
 * Checks that SerialLine runs the jobs handed to run one at a time in call order, and that each
 * returned future carries its own job's value or exception. Going out of scope does not drop
 * waiting jobs: the line finishes them first.
 */
#include "document/serial_line.h"
#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tovik {
namespace {

using namespace std::chrono_literals;

TEST(SerialLine, runsJobsInCallOrderWithoutOverlapAndKeepsEachResult) {
    SerialLine line;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::mutex orderMutex;
    std::vector<int> order;
    auto job = [&](int n, std::chrono::milliseconds hold) {
        // n and hold are copied because this lambda outlives the call that made it; the rest is
        // shared by reference and lives until the test ends.
        return [&, n, hold] {
            // fetch_add gives the count before adding, so anything but 0 means another job is
            // still inside.
            if (running.fetch_add(1) != 0) overlapped = true;
            std::this_thread::sleep_for(hold);
            {
                std::lock_guard lock(orderMutex);
                order.push_back(n);
            }
            running.fetch_sub(1);
            return n * 10;
        };
    };
    // The first job sleeps longest, so jobs running side by side would record 2 and 3 before 1.
    auto first = line.run(job(1, 30ms));
    auto second = line.run(job(2, 1ms));
    auto third = line.run(job(3, 1ms));
    EXPECT_EQ(third.get(), 30);
    EXPECT_EQ(first.get(), 10);
    EXPECT_EQ(second.get(), 20);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(overlapped);
}

TEST(SerialLine, anErrorReachesOnlyItsCallerAndTheLineGoesOn) {
    SerialLine line;
    auto first = line.run([] { return 1; });
    auto failing = line.run([]() -> int { throw TovikError("Não deu"); });
    auto third = line.run([] { return 3; });
    EXPECT_EQ(first.get(), 1);
    EXPECT_THROW(failing.get(), TovikError);
    EXPECT_EQ(third.get(), 3);
}

TEST(SerialLine, anAbandonedCallStillRunsInItsTurn) {
    // Declared outside the block because the job may write to it while the line is being
    // destroyed.
    std::atomic<bool> ran{false};
    {
        SerialLine line;
        line.run([] { std::this_thread::sleep_for(20ms); });
        (void)line.run([&] { ran = true; });  // the caller gives up waiting
    }  // the line finishes its queue before it goes
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tovik
