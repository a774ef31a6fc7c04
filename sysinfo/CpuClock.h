#pragma once
#include "platform/Clock.h"

#include <cstdint>
#include <functional>

// EDX:EAX of RDTSC.
std::uint64_t ReadTimeStampCounter();

// The rate of the time-stamp counter, measured against the monotonic clock
// on the first request and kept from then on. A failing clock reading leaves
// it unmeasured.
class TCpuClock {
public:
    explicit TCpuClock(IClock& clock,
                       std::function<std::uint64_t()> readTimeStamp = ReadTimeStampCounter);

    // Cycles per second; the first call busy-waits about three quarters of a second.
    double ClockHz();

private:
    // Busy-waits until the clock has advanced `nanoseconds` past `start`;
    // returns the last reading.
    std::int64_t WaitPast(std::int64_t start, std::int64_t nanoseconds) const;

    IClock& Clock;
    std::function<std::uint64_t()> ReadTimeStamp;
    double MeasuredClockHz = 0;
    bool ClockMeasured = false;
};

// The rate of this processor's time-stamp counter, measured once per run by
// the clock that the program's entry chose; raises before then.
void UseCpuClock(TCpuClock& clock);
double CpuClockHz();
