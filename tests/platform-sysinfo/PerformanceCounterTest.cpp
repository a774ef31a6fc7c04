/*
 * Checks that the system performance counter ticks in nanoseconds, does not run backwards and
 * advances during a sleep.
 */
#include "platform/PerformanceCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(PerformanceCounterTest, CountsNanosecondsSteadily) {
    const IPerformanceCounter& counter = SystemPerformanceCounter();
    EXPECT_EQ(counter.TicksPerSecond(), 1'000'000'000);
    std::int64_t previous = counter.Ticks();
    for (int reading = 0; reading < 1000; ++reading) {
        const std::int64_t now = counter.Ticks();
        ASSERT_GE(now, previous);
        previous = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // 20 ms are 20,000,000 ticks; only a lower bound holds, since a sleep may last longer.
    EXPECT_GE(counter.Ticks() - previous, 20'000'000);
}

} // namespace
