#include "sysinfo/SystemInfoUnit.h"

#include "platform/ProgramFile.h"
#include "sysinfo/CpuClock.h"
#include "sysinfo/CpuDescription.h"
#include "sysinfo/EnvironmentTexts.h"

std::string CpuDescriptionText() {
    return CpuDescriptionText({CpuClockHz, SystemProcessorThreads(), SystemUserLocale()});
}

std::string ProgramVersionText() {
    return ProgramVersionText(ProgramFileName());
}

std::string OsDescriptionText() {
    return OsDescriptionText(SystemOsVersion());
}

std::string CpuFeatureListText() {
    return CpuFeatureListText(CpuIdentity);
}
