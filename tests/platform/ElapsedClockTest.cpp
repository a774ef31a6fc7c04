/*
 * Checks that the system's elapsed clock counts at least the 20 ms of a sleep, in nanoseconds and
 * under a loose ceiling of ten seconds, and that the fake one starts at its first argument and
 * adds its second after each reading.
 */
#include "platform/ElapsedClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(SystemElapsedClock, CountsTheTimeThatPasses) {
    IElapsedClock& clock = SystemElapsedClock();
    const std::int64_t first = clock.ElapsedNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t second = clock.ElapsedNanoseconds();
    EXPECT_GE(second - first, 20'000'000);
    EXPECT_LT(second - first, 10'000'000'000);
}

TEST(FakeElapsedClock, StepsByAFixedAmountPerReading) {
    TFakeElapsedClock clock(100, 25);
    EXPECT_EQ(clock.ElapsedNanoseconds(), 100);
    EXPECT_EQ(clock.ElapsedNanoseconds(), 125);
    EXPECT_EQ(clock.ElapsedNanoseconds(), 150);
    EXPECT_EQ(clock.ReadingCount(), 3);
}

} // namespace
