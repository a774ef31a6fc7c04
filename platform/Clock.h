#pragma once
#include <cstdint>

struct TCalendarDate {
    int Year, Month, Day;
};

struct TTimeOfDay {
    int Hour, Minute, Second;
};

struct TLocalDateTime {
    TCalendarDate Date;
    TTimeOfDay Time;
};

// The program's one clock: a monotonic count for elapsed times, which no
// change of the time of day moves (midnight, a clock change, a run past an
// hour), the local date and time for the logs, and waiting.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::int64_t MonotonicNanoseconds() = 0;
    virtual TLocalDateTime LocalDateTime() = 0;
    // Gives the processor away for at least this long, signals or not.
    virtual void SleepFor(std::int64_t nanoseconds) = 0;
};
