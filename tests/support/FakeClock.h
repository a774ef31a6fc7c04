#pragma once
#include "platform/Clock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A clock for tests: every monotonic reading is the previous one plus a step,
// which grows by StepGrowth after each reading; the local date and time hand
// out their readings in turn, the last one repeated. Sleeping only notes how
// long, and after how many monotonic readings.
class TFakeClock final : public IClock {
public:
    explicit TFakeClock(std::int64_t firstReading = 0, std::int64_t stepPerReading = 1,
                        std::vector<TLocalDateTime> localReadings = {{{2026, 12, 22}, {14, 5, 9}}})
        : Next(firstReading), Step(stepPerReading), LocalReadings(std::move(localReadings)) {}

    std::int64_t MonotonicNanoseconds() override {
        const std::int64_t reading = Next;
        Next += Step;
        Step += StepGrowth;
        ++MonotonicReadings;
        return reading;
    }

    TLocalDateTime LocalDateTime() override {
        const std::size_t turn = std::min(LocalReadingCount++, LocalReadings.size() - 1);
        return LocalReadings[turn];
    }

    void SleepFor(std::int64_t nanoseconds) override {
        Sleeps.push_back({nanoseconds, MonotonicReadings});
    }

    struct TSleep {
        std::int64_t Nanoseconds;
        int AfterMonotonicReadings;
    };
    std::vector<TSleep> Sleeps;
    std::int64_t StepGrowth = 0;
    int MonotonicReadings = 0;
    std::size_t LocalReadingCount = 0;

private:
    std::int64_t Next;
    std::int64_t Step;
    std::vector<TLocalDateTime> LocalReadings;
};
