#pragma once
#include "cpuid/TarnwickCPUID.h"
#include "platform/Clock.h"
#include "platform/OsVersion.h"
#include "platform/ProcessorThreads.h"
#include "platform/ProgramFile.h"
#include "platform/linux/SystemServices.h"
#include "platform/qt/SystemUserLocale.h"
#include "sysinfo/CpuClock.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/SystemTexts.h"
#include "tests/support/FakeUserLocale.h"

// The one header through which a test names the real services (Linux's, and
// the toolkit's locale), for the tests whose subject is the real hardware or
// OS; tests/layers/rules.txt holds every other test to the doubles.

// For the tests about this machine and this test program: the texts and the
// processor clock that the free functions of the system-info unit read,
// chosen as the program's entry chooses them, with a point as the decimal
// separator. Returns the texts.
inline const ISystemTexts& UseThisSystem() {
    static TCpuClock clock(SystemClock());
    static const TFakeUserLocale locale;
    static const TSystemTexts texts({ProgramFileName(),
                                     CpuIdentity,
                                     TuningTarget,
                                     SystemOsVersion(),
                                     {CpuClockHz, SystemProcessorThreads(), locale}});
    UseCpuClock(clock);
    UseSystemTexts(texts);
    return texts;
}
