#pragma once
#include "platform/BoundedFile.h"
#include "platform/Clock.h"
#include "platform/ExecutableMemory.h"
#include "platform/LogFile.h"
#include "platform/LogReading.h"
#include "platform/OsVersion.h"
#include "platform/ProcessorThreads.h"
#include "platform/SystemConditions.h"
#include "platform/ThreadCounters.h"
#include "platform/ThreadPriority.h"
#include "platform/ToolRun.h"
#include "platform/WholeFile.h"

#include <string>

// The Linux implementations of the platform's interfaces. The program's entry
// chooses them; elsewhere only tests about this system and the benches' one
// helper name them.

// The operating system's files, read whole.
IBoundedFiles& SystemBoundedFiles();

// The system's monotonic clock, local time and sleep.
IClock& SystemClock();

// mmap and mprotect.
IExecutableMemory& SystemExecutableMemory();

// The operating system's files. The block is appended in place, with one
// write, while an advisory lock keeps other instances of the program waiting,
// and synced before the lock is released. Earlier bytes are never rewritten;
// a block cut short by a failing write is taken back. A symbolic link is
// followed only when it belongs to the user or to the owner of its folder.
ILogFileSystem& SystemLogFileSystem();

// The operating system's files.
ILogReading& SystemLogReading();

// uname and the distribution's os-release file.
const IOsVersionSource& SystemOsVersion();

// Threads of the system, bound within the process's affinity set.
IProcessorThreads& SystemProcessorThreads();

// perf_event_open on the calling thread: user-mode cycles, instructions and
// branch misses in one group.
IThreadCounters& SystemThreadCounters();

// getpriority and setpriority on the calling thread's own id.
IThreadScheduler& SystemThreadScheduler();

// posix_spawnp in a folder made under TMPDIR (else /tmp) and removed after;
// the child's standard output and error are read, its process group is
// killed at the time limit.
IToolRuns& SystemToolRuns();

// The operating system's files. The content is written beside the old file
// and renamed over it once synced; where the folder takes no new file, an
// existing file is written in place. A symbolic link is followed by the
// logs' rule; only a regular file is replaced, never a device, a pipe, a
// socket or a folder, nor a file whose owner took away every write right.
IWholeFiles& SystemWholeFiles();

// Reads /proc/loadavg and cpuN/cpufreq/scaling_governor under
// /sys/devices/system/cpu, or the files at the given places.
class TLinuxSystemConditions final : public ISystemConditions {
public:
    explicit TLinuxSystemConditions(std::string loadAverageFile = "/proc/loadavg",
                                    std::string processorFolder = "/sys/devices/system/cpu");
    std::optional<double> OneMinuteLoadAverage() const override;
    std::vector<std::string> ScalingGovernors() const override;

private:
    std::string LoadAverageFile;
    std::string ProcessorFolder;
};
