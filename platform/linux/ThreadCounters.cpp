/*
 * Counts user-mode cycles, instructions and branch misses of one thread between Start and Stop,
 * through a group of three kernel counters. Start opens the group on the calling thread, then
 * resets and enables it, or returns the reason for a refusal; Stop disables the group, reads it
 * once and closes it. The two share the descriptors, so a new Start drops a measurement still
 * running.
 */
#include "platform/linux/SystemServices.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// The kernel's reason, in words a user can act on.
std::string RefusalText(int error, const std::string& paranoidFile) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case EOPNOTSUPP:
        return "the kernel offers no hardware performance counters here, as in most virtual "
               "machines";
    case EACCES:
    case EPERM: {
        // The level only adds detail to the message; where it cannot be read, the plainer text
        // below serves.
        std::ifstream file(paranoidFile);
        int level = 0;
        if (file >> level)
            return "the kernel refuses them to this program (perf_event_paranoid is " +
                   std::to_string(level) + ")";
        return "the kernel refuses them to this program";
    }
    case ENOSYS:
        return "the kernel has no performance events";
    default:
        return std::strerror(error);
    }
}

class TLinuxThreadCounters final : public IThreadCounters {
public:
    explicit TLinuxThreadCounters(std::string paranoidFile)
        : ParanoidFile(std::move(paranoidFile)) {}
    ~TLinuxThreadCounters() override { Close(); }

    std::optional<std::string> Start() override {
        Close();
        constexpr std::array<std::uint64_t, 3> Events{
            PERF_COUNT_HW_CPU_CYCLES, PERF_COUNT_HW_INSTRUCTIONS, PERF_COUNT_HW_BRANCH_MISSES};
        for (std::size_t k = 0; k < Events.size(); ++k) {
            perf_event_attr attributes{};
            attributes.type = PERF_TYPE_HARDWARE;
            attributes.size = sizeof attributes;
            attributes.config = Events[k];
            // The leader holds the group stopped until all are open.
            attributes.disabled = k == 0;
            attributes.exclude_kernel = 1;
            attributes.exclude_hv = 1;
            attributes.read_format =
                PERF_FORMAT_GROUP | PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
            // This thread, on any processor, in the leader's group.
            const long descriptor =
                syscall(SYS_perf_event_open, &attributes, 0, -1, k == 0 ? -1 : Descriptors[0], 0);
            if (descriptor < 0) {
                // errno is saved first, since close may overwrite it. Close also drops the
                // counters opened before the one that failed.
                const int error = errno;
                Close();
                return RefusalText(error, ParanoidFile);
            }
            Descriptors[k] = static_cast<int>(descriptor);
        }
        // Both requests go to the leader, and the flag extends them to the whole group.
        ioctl(Descriptors[0], PERF_EVENT_IOC_RESET, PERF_IOC_FLAG_GROUP);
        ioctl(Descriptors[0], PERF_EVENT_IOC_ENABLE, PERF_IOC_FLAG_GROUP);
        return std::nullopt;
    }

    std::optional<TCounterCounts> Stop() override {
        if (Descriptors[0] < 0)
            return std::nullopt;
        ioctl(Descriptors[0], PERF_EVENT_IOC_DISABLE, PERF_IOC_FLAG_GROUP);
        // The count of events, the times enabled and running, then each event's count.
        std::array<std::uint64_t, 6> group{};
        const ssize_t size = read(Descriptors[0], group.data(), sizeof group);
        Close();
        // Counts are given only if the read filled all 48 bytes and the group ran for as long as
        // it was enabled. When the kernel shares the hardware counters out in turns, the running
        // time falls behind, say 600 of 1000, and the counts would cover just that part.
        if (size != static_cast<ssize_t>(sizeof group) || group[0] != 3 || group[2] == 0 ||
            group[2] != group[1])
            return std::nullopt;
        return TCounterCounts{group[3], group[4], group[5]};
    }

private:
    // Setting each descriptor to -1 makes a repeated call do nothing and lets Stop tell that no
    // group is open.
    void Close() {
        for (int& descriptor : Descriptors) {
            if (descriptor >= 0)
                close(descriptor);
            descriptor = -1;
        }
    }

    std::string ParanoidFile;
    std::array<int, 3> Descriptors{-1, -1, -1};
};

} // namespace

IThreadCounters& SystemThreadCounters() {
    static TLinuxThreadCounters counters("/proc/sys/kernel/perf_event_paranoid");
    return counters;
}
