#include "platform/KestleError.h"
#include "platform/OsCall.h"
#include "sysinfo/CpuClock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// A counter that advances by `Step` ticks at every reading, with a
// time-stamp counter running at `CyclesPerSecond` against it.
class TSteppingCounter final : public IPerformanceCounter {
public:
    TSteppingCounter(std::int64_t ticksPerSecond, std::int64_t step, double cyclesPerSecond)
        : Frequency(ticksPerSecond), Step(step), CyclesPerSecond(cyclesPerSecond) {}

    std::int64_t TicksPerSecond() const override {
        ++FrequencyQueries;
        if (FrequencyFails)
            RaiseOsError(ENODEV);
        return Frequency;
    }

    std::int64_t Ticks() const override {
        if (FailingReading == ++Readings)
            RaiseOsError(EIO);
        Now += Step;
        return Now;
    }

    std::uint64_t TimeStamp() {
        StampedAt.push_back(Now);
        return static_cast<std::uint64_t>(
            std::llround(static_cast<long double>(Now) * CyclesPerSecond / Frequency));
    }

    TCpuClock Clock() {
        return TCpuClock(*this, [this] { return TimeStamp(); });
    }

    const std::int64_t Frequency;
    const std::int64_t Step;
    const double CyclesPerSecond;
    bool FrequencyFails = false;
    std::optional<int> FailingReading;

    mutable std::int64_t Now = 123456;
    mutable int Readings = 0;
    mutable int FrequencyQueries = 0;
    std::vector<std::int64_t> StampedAt;
};

TEST(CpuClockTest, MeasuresTheTimeStampRateWhateverTheCounterFrequency) {
    struct TCase {
        std::int64_t TicksPerSecond;
        double CyclesPerSecond;
    };
    // The last two put cycles × ticks per second past 2^63 and past 2^64.
    for (const TCase& c : {TCase{1'000'000'000, 2e9}, TCase{3'579'545, 1.5e9},
                           TCase{10'000'000'000, 4.5e9}, TCase{std::int64_t(1) << 40, 4e9}}) {
        TSteppingCounter counter(c.TicksPerSecond, c.TicksPerSecond / 1000, c.CyclesPerSecond);
        TCpuClock clock = counter.Clock();
        EXPECT_NEAR(clock.ClockHz(), c.CyclesPerSecond, c.CyclesPerSecond * 1e-6)
            << c.TicksPerSecond << " ticks per second";
    }
}

TEST(CpuClockTest, CountsOverAQuarterSecondAfterHalfASecondOfSettling) {
    TSteppingCounter counter(1'000'000, 100, 2e9);
    const std::int64_t first = counter.Now + counter.Step;
    TCpuClock clock = counter.Clock();
    clock.ClockHz();
    ASSERT_EQ(counter.StampedAt.size(), 2u);
    EXPECT_GE(counter.StampedAt[0] - first, 500'000 + counter.Step);
    EXPECT_GE(counter.StampedAt[1] - counter.StampedAt[0], 250'000);
    EXPECT_LT(counter.StampedAt[1] - counter.StampedAt[0], 250'000 + counter.Step);
}

TEST(CpuClockTest, MeasuresOnceAndKeepsTheValue) {
    TSteppingCounter counter(1'000'000, 100, 2e9);
    TCpuClock clock = counter.Clock();
    const double first = clock.ClockHz();
    const int readings = counter.Readings;
    EXPECT_EQ(clock.ClockHz(), first);
    EXPECT_EQ(counter.Readings, readings);
    EXPECT_EQ(counter.FrequencyQueries, 1);
}

TEST(CpuClockTest, AFailedMeasurementLeavesItUnmeasured) {
    // With 1000 ticks a second and 10 a reading, the settling wait takes
    // readings 1 to 51, the measuring wait 52 to 77.
    struct TCase {
        const char* Name;
        bool FrequencyFails;
        std::optional<int> FailingReading;
    };
    for (const TCase& c : {TCase{"frequency", true, {}}, TCase{"first reading", false, 1},
                           TCase{"settling", false, 20}, TCase{"start of the count", false, 52},
                           TCase{"counting", false, 77}}) {
        SCOPED_TRACE(c.Name);
        TSteppingCounter counter(1000, 10, 2e9);
        counter.FrequencyFails = c.FrequencyFails;
        counter.FailingReading = c.FailingReading;
        TCpuClock clock = counter.Clock();
        EXPECT_THROW(clock.ClockHz(), KestleError);

        counter.FrequencyFails = false;
        counter.FailingReading.reset();
        counter.StampedAt.clear();
        EXPECT_NEAR(clock.ClockHz(), 2e9, 2e9 * 1e-6);
        EXPECT_EQ(counter.FrequencyQueries, 2);
        EXPECT_EQ(counter.StampedAt.size(), 2u);
    }
}

TEST(CpuClockTest, ThisProcessorsClockIsMeasuredOncePerRun) {
    const double first = CpuClockHz();
    EXPECT_GT(first, 100e6);
    EXPECT_LT(first, 10e9);
    EXPECT_EQ(CpuClockHz(), first);
}

} // namespace
