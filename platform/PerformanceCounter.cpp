#include "platform/PerformanceCounter.h"

#include "platform/OsCall.h"

#include <ctime>

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

class TMonotonicCounter final : public IPerformanceCounter {
public:
    std::int64_t TicksPerSecond() const override {
        // Asking for the resolution tells whether the clock exists at all.
        timespec resolution{};
        CheckOsCall(clock_getres(CLOCK_MONOTONIC, &resolution) == 0);
        return NanosecondsPerSecond;
    }

    std::int64_t Ticks() const override {
        timespec now{};
        CheckOsCall(clock_gettime(CLOCK_MONOTONIC, &now) == 0);
        return static_cast<std::int64_t>(now.tv_sec) * NanosecondsPerSecond + now.tv_nsec;
    }
};

} // namespace

const IPerformanceCounter& SystemPerformanceCounter() {
    static const TMonotonicCounter counter;
    return counter;
}
