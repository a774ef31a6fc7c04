#pragma once
#include <cstdint>

// A clock for elapsed times. It counts from a fixed start and is not moved by
// changes of the time of day, so the difference of two readings is the time
// that passed, also over midnight, across a clock change or past an hour.
class IElapsedClock {
public:
    virtual ~IElapsedClock() = default;
    virtual std::int64_t ElapsedNanoseconds() = 0;
};

// The system's monotonic clock.
IElapsedClock& SystemElapsedClock();

// A clock for tests: every reading is the previous one plus a fixed step.
class TFakeElapsedClock final : public IElapsedClock {
public:
    TFakeElapsedClock(std::int64_t firstReading, std::int64_t stepPerReading)
        : Next(firstReading), Step(stepPerReading) {}

    std::int64_t ElapsedNanoseconds() override {
        const std::int64_t reading = Next;
        Next += Step;
        ++Readings;
        return reading;
    }
    int ReadingCount() const { return Readings; }

private:
    std::int64_t Next;
    std::int64_t Step;
    int Readings = 0;
};
