/*
 * Binds the system's services to members of one object and builds from them the CPU clock, the
 * system texts and the session platform. Callers reach them through a single accessor, so they all
 * work on the same instances.
 */
#pragma once
#include "cpuid/TarnwickCPUID.h"
#include "platform/ProgramFile.h"
#include "platform/linux/SystemServices.h"
#include "platform/qt/SystemUserLocale.h"
#include "session/Session.h"
#include "sysinfo/CpuClock.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/SystemTexts.h"

#include <iostream>

// The real services as the program's entry chooses them: the one place of the
// benches that names them. Made at the first call, which also lets the
// system-info unit read them.
struct TRealServices {
    // The body runs after all members are initialised, so both calls pass finished objects.
    TRealServices() {
        UseCpuClock(CpuClock);
        UseSystemTexts(Texts);
    }

    // Members initialise in declaration order: Clock must stay above CpuClock and Platform, and
    // Locale above Texts and Platform, or they would be used before being bound.
    IClock& Clock = SystemClock();
    const IUserLocale& Locale = SystemUserLocale();
    ILogFileSystem& LogFiles = SystemLogFileSystem();
    ILogReading& LogReading = SystemLogReading();
    IWholeFiles& WholeFiles = SystemWholeFiles();
    IBoundedFiles& BoundedFiles = SystemBoundedFiles();
    IExecutableMemory& ExecutableMemory = SystemExecutableMemory();
    const TLinuxSystemConditions Conditions;
    TCpuClock CpuClock{Clock};
    const TSystemTexts Texts{{ProgramFileName(),
                              CpuIdentity,
                              TuningTarget,
                              SystemOsVersion(),
                              {CpuClockHz, SystemProcessorThreads(), Locale}}};
    // Designated initialisers must follow the field order of TSessionPlatform.
    const TSessionPlatform Platform{.Locale = Locale,
                                    .Clock = Clock,
                                    .Scheduler = SystemThreadScheduler(),
                                    .LogFiles = LogFiles,
                                    .Console = std::cerr,
                                    .Output = std::cout,
                                    .ExecutableMemory = ExecutableMemory,
                                    .Conditions = Conditions,
                                    .RoutineFiles = BoundedFiles,
                                    .Tools = SystemToolRuns(),
                                    .Counters = SystemThreadCounters()};
};

// The local static of an inline function is one object across all source files, and concurrent
// first calls construct it only once.
inline TRealServices& RealServices() {
    static TRealServices services;
    return services;
}
