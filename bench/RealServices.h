#pragma once
#include "cpuid/TarnwickCPUID.h"
#include "platform/Clock.h"
#include "platform/ExecutableMemory.h"
#include "platform/LogFile.h"
#include "platform/LogReading.h"
#include "platform/OsVersion.h"
#include "platform/ProcessorThreads.h"
#include "platform/ProgramFile.h"
#include "platform/SystemConditions.h"
#include "platform/ThreadPriority.h"
#include "platform/UserLocale.h"
#include "platform/WholeFile.h"
#include "runs/Session.h"
#include "sysinfo/CpuClock.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/SystemTexts.h"

#include <iostream>

// The real services as the program's entry chooses them: the one place of the
// benches that names them. Made at the first call, which also lets the
// system-info unit read them.
struct TRealServices {
    TRealServices() {
        UseCpuClock(CpuClock);
        UseSystemTexts(Texts);
    }

    IClock& Clock = SystemClock();
    const IUserLocale& Locale = SystemUserLocale();
    ILogFileSystem& LogFiles = SystemLogFileSystem();
    ILogReading& LogReading = SystemLogReading();
    IWholeFiles& WholeFiles = SystemWholeFiles();
    IExecutableMemory& ExecutableMemory = SystemExecutableMemory();
    const TLinuxSystemConditions Conditions;
    TCpuClock CpuClock{Clock};
    const TSystemTexts Texts{{ProgramFileName(),
                              CpuIdentity,
                              TuningTarget,
                              SystemOsVersion(),
                              {CpuClockHz, SystemProcessorThreads(), Locale}}};
    const TSessionPlatform Platform{.Locale = Locale,
                                    .Clock = Clock,
                                    .Scheduler = SystemThreadScheduler(),
                                    .LogFiles = LogFiles,
                                    .Console = std::cerr,
                                    .Output = std::cout,
                                    .ExecutableMemory = ExecutableMemory,
                                    .Conditions = Conditions};
};

inline TRealServices& RealServices() {
    static TRealServices services;
    return services;
}
