#include "platform/linux/SystemServices.h"

#include "platform/OsCall.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

class TSystemClock final : public IClock {
public:
    std::int64_t MonotonicNanoseconds() override {
        timespec now{};
        CheckOsCall(clock_gettime(CLOCK_MONOTONIC, &now) == 0);
        return static_cast<std::int64_t>(now.tv_sec) * NanosecondsPerSecond + now.tv_nsec;
    }

    void SleepFor(std::int64_t nanoseconds) override {
        timespec left{static_cast<std::time_t>(nanoseconds / NanosecondsPerSecond),
                      static_cast<long>(nanoseconds % NanosecondsPerSecond)};
        int result;
        while ((result = clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left)) == EINTR) {
        }
        CheckOsErrorCode(result);
    }

    TLocalDateTime LocalDateTime() override {
        const std::time_t now = std::time(nullptr);
        CheckOsCall(now != static_cast<std::time_t>(-1));
        std::tm local{};
        CheckOsCall(localtime_r(&now, &local) != nullptr);
        return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                {local.tm_hour, local.tm_min, local.tm_sec}};
    }
};

} // namespace

IClock& SystemClock() {
    static TSystemClock clock;
    return clock;
}
