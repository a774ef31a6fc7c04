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
// hour), and the local date and time for the logs.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::int64_t MonotonicNanoseconds() = 0;
    virtual TLocalDateTime LocalDateTime() = 0;
};

IClock& SystemClock();
