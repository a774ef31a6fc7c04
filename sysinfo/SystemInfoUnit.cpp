#include "sysinfo/SystemInfoUnit.h"

#include "sysinfo/SystemTexts.h"

std::string CpuDescriptionText() {
    return ThisSystemTexts().CpuDescriptionText();
}

std::string ProgramVersionText() {
    return ThisSystemTexts().ProgramVersionText();
}

std::string OsDescriptionText() {
    return ThisSystemTexts().OsDescriptionText();
}

std::string CpuFeatureListText() {
    return ThisSystemTexts().CpuFeatureListText();
}
