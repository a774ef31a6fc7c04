#pragma once
#include <cstdint>

// The system's high-resolution counter: a steady tick count and its rate.
// A failing reading raises through the OS-call check.
class IPerformanceCounter {
public:
    virtual ~IPerformanceCounter() = default;
    virtual std::int64_t TicksPerSecond() const = 0;
    virtual std::int64_t Ticks() const = 0;
};

// The monotonic clock, counted in nanoseconds.
const IPerformanceCounter& SystemPerformanceCounter();
