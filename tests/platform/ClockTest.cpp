/*
 * Checks the system clock against real time and the fake clock against the readings it was built
 * with. The steady count must not fall from one reading to the next and must cover a sleep, while
 * the local date and time are compared with the C library's year or with their calendar ranges.
 */
#include "platform/Clock.h"
#include "platform/linux/SystemServices.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

TEST(SystemClockTest, CountsTheTimeThatPassesSteadily) {
    IClock& clock = SystemClock();
    std::int64_t previous = clock.MonotonicNanoseconds();
    for (int reading = 0; reading < 1000; ++reading) {
        const std::int64_t now = clock.MonotonicNanoseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
    const std::int64_t first = clock.MonotonicNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t second = clock.MonotonicNanoseconds();
    // The sleep lasts at least 20 ms, which is 20,000,000 ns; the ceiling of ten seconds leaves
    // room for a loaded machine, and the two bounds together catch a count in the wrong unit.
    EXPECT_GE(second - first, 20'000'000);
    EXPECT_LT(second - first, 10'000'000'000);
}

TEST(SystemClockTest, TellsTheLocalDateAndTime) {
    const std::time_t before = std::time(nullptr);
    const TLocalDateTime now = SystemClock().LocalDateTime();
    std::tm local{};
    ASSERT_NE(localtime_r(&before, &local), nullptr);
    EXPECT_EQ(now.Date.Year, local.tm_year + 1900);
    EXPECT_GE(now.Date.Month, 1);
    EXPECT_LE(now.Date.Month, 12);
    EXPECT_GE(now.Time.Hour, 0);
    EXPECT_LT(now.Time.Hour, 24);
    // A leap second may be told as 60.
    EXPECT_LT(now.Time.Second, 61);
}

TEST(FakeClockTest, StepsByAFixedAmountAndHandsOutItsLocalReadingsInTurn) {
    TFakeClock clock(100, 25, {{{2026, 12, 22}, {23, 59, 59}}, {{2026, 12, 23}, {0, 0, 1}}});
    EXPECT_EQ(clock.MonotonicNanoseconds(), 100);
    EXPECT_EQ(clock.MonotonicNanoseconds(), 125);
    EXPECT_EQ(clock.MonotonicNanoseconds(), 150);
    EXPECT_EQ(clock.MonotonicReadings, 3);
    EXPECT_EQ(clock.LocalDateTime().Date.Day, 22);
    EXPECT_EQ(clock.LocalDateTime().Date.Day, 23);
    EXPECT_EQ(clock.LocalDateTime().Time.Second, 1);
}

} // namespace
