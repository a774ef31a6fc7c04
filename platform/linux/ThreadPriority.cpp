#include "platform/linux/SystemServices.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// On Linux the "process" of these calls is a single thread when given a thread id.
id_t CallingThreadId() {
    return static_cast<id_t>(syscall(SYS_gettid));
}

class TSystemThreadScheduler final : public IThreadScheduler {
public:
    int CurrentNice(int& nice) override {
        // -1 is a valid nice value; only errno tells a failure.
        errno = 0;
        nice = getpriority(PRIO_PROCESS, CallingThreadId());
        return errno;
    }

    int SetCurrentNice(int nice) override {
        return setpriority(PRIO_PROCESS, CallingThreadId(), nice) == 0 ? 0 : errno;
    }
};

} // namespace

IThreadScheduler& SystemThreadScheduler() {
    static TSystemThreadScheduler scheduler;
    return scheduler;
}
