#pragma once
#include "platform/PerformanceCounter.h"

#include <cstdint>
#include <functional>

// EDX:EAX of RDTSC.
std::uint64_t ReadTimeStampCounter();

// The rate of the time-stamp counter, measured against a performance counter
// on the first request and kept from then on. A failing counter reading
// leaves it unmeasured.
class TCpuClock {
public:
    explicit TCpuClock(const IPerformanceCounter& counter,
                       std::function<std::uint64_t()> readTimeStamp = ReadTimeStampCounter);

    // Cycles per second; the first call busy-waits about three quarters of a second.
    double ClockHz();

private:
    // Busy-waits until the counter has advanced `ticks` past `start`; returns the last reading.
    std::int64_t WaitPast(std::int64_t start, std::int64_t ticks) const;

    const IPerformanceCounter& Counter;
    std::function<std::uint64_t()> ReadTimeStamp;
    double MeasuredClockHz = 0;
    bool ClockMeasured = false;
};

// The rate of this processor's time-stamp counter, measured once per run
// against the system's performance counter.
double CpuClockHz();
