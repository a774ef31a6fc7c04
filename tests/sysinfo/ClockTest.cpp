/*
 * Checks the processor clock measurement against a simulated clock on which time passes by being
 * read, so elapsed times are exact. TSteppingClock serves both as the nanosecond clock and as the
 * source of time stamps, deriving both from Now. The tests run a measurement, then use the number
 * of readings and the recorded stamp times to tell when it counted and whether it ran again. The
 * last test measures the real processor instead.
 */
#include "platform/KestleError.h"
#include "platform/OsCall.h"
#include "sysinfo/CpuClock.h"
#include "tests/support/ThisSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

// A clock that advances by `Step` nanoseconds at every reading, with a
// time-stamp counter running at `CyclesPerSecond` against it.
class TSteppingClock final : public IClock {
public:
    TSteppingClock(std::int64_t step, double cyclesPerSecond)
        : Step(step), CyclesPerSecond(cyclesPerSecond) {}

    std::int64_t MonotonicNanoseconds() override {
        // A failing reading is counted but leaves Now where it was; with FailingReading empty the
        // comparison is false and no reading fails.
        if (FailingReading == ++Readings)
            RaiseOsError(EIO);
        Now += Step;
        return Now;
    }
    TLocalDateTime LocalDateTime() override { return {}; }
    // Sleeping does not move Now, so a wait can end only through further readings.
    void SleepFor(std::int64_t) override {}

    std::uint64_t TimeStamp() {
        StampedAt.push_back(Now);
        return static_cast<std::uint64_t>(
            std::llround(static_cast<long double>(Now) * CyclesPerSecond / NanosecondsPerSecond));
    }

    // The lambda keeps a pointer to this object, which must therefore outlive the returned clock.
    TCpuClock Clock() {
        return TCpuClock(*this, [this] { return TimeStamp(); });
    }

    const std::int64_t Step;
    const double CyclesPerSecond;
    std::optional<int> FailingReading;

    std::int64_t Now = 123456;
    int Readings = 0;
    std::vector<std::int64_t> StampedAt;
};

TEST(CpuClockTest, MeasuresTheTimeStampRate) {
    for (const double cyclesPerSecond : {2e9, 1.5e9, 4.5e9, 4e9, 33.3e6}) {
        TSteppingClock clock(NanosecondsPerSecond / 1000, cyclesPerSecond);
        TCpuClock cpuClock = clock.Clock();
        EXPECT_NEAR(cpuClock.ClockHz(), cyclesPerSecond, cyclesPerSecond * 1e-6)
            << cyclesPerSecond << " cycles per second";
    }
}

TEST(CpuClockTest, CountsOverAQuarterSecondAfterHalfASecondOfSettling) {
    TSteppingClock counter(100'000, 2e9);
    // Now advances before it is returned, so this is the value of the first reading.
    const std::int64_t first = counter.Now + counter.Step;
    TCpuClock clock = counter.Clock();
    clock.ClockHz();
    ASSERT_EQ(counter.StampedAt.size(), 2u);
    EXPECT_GE(counter.StampedAt[0] - first, 500'000'000 + counter.Step);
    EXPECT_GE(counter.StampedAt[1] - counter.StampedAt[0], 250'000'000);
    EXPECT_LT(counter.StampedAt[1] - counter.StampedAt[0], 250'000'000 + counter.Step);
}

TEST(CpuClockTest, MeasuresOnceAndKeepsTheValue) {
    TSteppingClock counter(100'000, 2e9);
    TCpuClock clock = counter.Clock();
    const double first = clock.ClockHz();
    const int readings = counter.Readings;
    EXPECT_EQ(clock.ClockHz(), first);
    EXPECT_EQ(counter.Readings, readings);
}

TEST(CpuClockTest, AFailedMeasurementLeavesItUnmeasured) {
    // With 10 ms a reading, the settling wait takes readings 1 to 51, the
    // measuring wait 52 to 77.
    struct TCase {
        const char* Name;
        int FailingReading;
    };
    for (const TCase& c : {TCase{"first reading", 1}, TCase{"settling", 20},
                           TCase{"start of the count", 52}, TCase{"counting", 77}}) {
        SCOPED_TRACE(c.Name);
        TSteppingClock counter(10'000'000, 2e9);
        counter.FailingReading = c.FailingReading;
        TCpuClock clock = counter.Clock();
        EXPECT_THROW(clock.ClockHz(), KestleError);

        counter.FailingReading.reset();
        // A failure at reading 77 comes after the first stamp of that attempt; without clearing,
        // the retry would seem to have taken three.
        counter.StampedAt.clear();
        EXPECT_NEAR(clock.ClockHz(), 2e9, 2e9 * 1e-6);
        EXPECT_EQ(counter.StampedAt.size(), 2u);
    }
}

TEST(CpuClockTest, ThisProcessorsClockIsMeasuredOncePerRun) {
    // Installs the clock that CpuClockHz reads, so it has to come first.
    UseThisSystem();
    const double first = CpuClockHz();
    EXPECT_GT(first, 100e6);
    EXPECT_LT(first, 10e9);
    EXPECT_EQ(CpuClockHz(), first);
}

} // namespace
