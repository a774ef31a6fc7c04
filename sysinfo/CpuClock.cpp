#include "sysinfo/CpuClock.h"

#include <x86intrin.h>

std::uint64_t ReadTimeStampCounter() {
    return __rdtsc();
}

TCpuClock::TCpuClock(const IPerformanceCounter& counter,
                     std::function<std::uint64_t()> readTimeStamp)
    : Counter(counter), ReadTimeStamp(std::move(readTimeStamp)) {}

std::int64_t TCpuClock::WaitPast(std::int64_t start, std::int64_t ticks) const {
    const std::int64_t deadline = start + ticks;
    std::int64_t now;
    do
        now = Counter.Ticks();
    while (now < deadline);
    return now;
}

double TCpuClock::ClockHz() {
    if (ClockMeasured)
        return MeasuredClockHz;
    const std::int64_t ticksPerSecond = Counter.TicksPerSecond();
    // Lets the processor settle into its working clock first.
    WaitPast(Counter.Ticks(), ticksPerSecond / 2);

    const std::int64_t start = Counter.Ticks();
    const std::uint64_t startCycles = ReadTimeStamp();
    const std::int64_t end = WaitPast(start, ticksPerSecond / 4);
    const std::uint64_t endCycles = ReadTimeStamp();

    // cycles × ticks per second can pass 2^64 (several GHz against a fast
    // counter); the 64-bit significand of the extended type holds each factor
    // exactly and the product without overflow.
    const long double cycles = static_cast<long double>(endCycles - startCycles);
    MeasuredClockHz = static_cast<double>(cycles * static_cast<long double>(ticksPerSecond) /
                                          static_cast<long double>(end - start));
    ClockMeasured = true;
    return MeasuredClockHz;
}

double CpuClockHz() {
    static TCpuClock clock(SystemPerformanceCounter());
    return clock.ClockHz();
}
