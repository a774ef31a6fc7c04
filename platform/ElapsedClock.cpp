/*
 * Reads CLOCK_MONOTONIC as one count of nanoseconds: 2 s and 5 ns give 2000000005.
 */
#include "platform/ElapsedClock.h"

#include "platform/OsCall.h"

#include <ctime>

namespace {

class TMonotonicClock final : public IElapsedClock {
public:
    std::int64_t ElapsedNanoseconds() override {
        timespec now{};
        CheckOsCall(clock_gettime(CLOCK_MONOTONIC, &now) == 0);
        constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
        return static_cast<std::int64_t>(now.tv_sec) * NanosecondsPerSecond + now.tv_nsec;
    }
};

} // namespace

IElapsedClock& SystemElapsedClock() {
    // Built on the first call and shared by all callers; it holds no state.
    static TMonotonicClock clock;
    return clock;
}
