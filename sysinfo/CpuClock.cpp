/*
 * Measures the time-stamp counter's rate by counting its ticks over a busy-wait on the monotonic
 * clock, and keeps the result. The free functions reach one shared TCpuClock, which UseCpuClock
 * must set first.
 */
#include "sysinfo/CpuClock.h"

#include "platform/KestleError.h"

#include <x86intrin.h>

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

// Not owned: the chosen clock must outlive the last call of CpuClockHz.
TCpuClock* ChosenClock = nullptr;

} // namespace

std::uint64_t ReadTimeStampCounter() {
    return __rdtsc();
}

TCpuClock::TCpuClock(IClock& clock, std::function<std::uint64_t()> readTimeStamp)
    : Clock(clock), ReadTimeStamp(std::move(readTimeStamp)) {}

std::int64_t TCpuClock::WaitPast(std::int64_t start, std::int64_t nanoseconds) const {
    const std::int64_t deadline = start + nanoseconds;
    std::int64_t now;
    do
        now = Clock.MonotonicNanoseconds();
    while (now < deadline);
    return now;
}

double TCpuClock::ClockHz() {
    if (ClockMeasured)
        return MeasuredClockHz;
    // Lets the processor settle into its working clock first.
    WaitPast(Clock.MonotonicNanoseconds(), NanosecondsPerSecond / 2);

    const std::int64_t start = Clock.MonotonicNanoseconds();
    // Both ends read the clock first and the counter second, so the delay between the two readings
    // largely cancels out.
    const std::uint64_t startCycles = ReadTimeStamp();
    const std::int64_t end = WaitPast(start, NanosecondsPerSecond / 4);
    const std::uint64_t endCycles = ReadTimeStamp();

    // The 64-bit significand of the extended type holds each factor exactly
    // and their product without overflow.
    const long double cycles = static_cast<long double>(endCycles - startCycles);
    // Divides by the time really elapsed, so overshooting the deadline does no harm: 750,000,000
    // cycles in 250,000,000 ns give 3,000,000,000 Hz.
    MeasuredClockHz = static_cast<double>(cycles * static_cast<long double>(NanosecondsPerSecond) /
                                          static_cast<long double>(end - start));
    ClockMeasured = true;
    return MeasuredClockHz;
}

void UseCpuClock(TCpuClock& clock) {
    ChosenClock = &clock;
}

double CpuClockHz() {
    if (ChosenClock == nullptr)
        throw KestleError("The processor clock was asked for before the program chose its clock");
    return ChosenClock->ClockHz();
}
