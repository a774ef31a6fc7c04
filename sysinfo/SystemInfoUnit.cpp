/*
 * Forwards the free text functions to the one ISystemTexts object that UseSystemTexts chose, which
 * must happen before the first text is asked for.
 */
#include "sysinfo/SystemInfoUnit.h"

#include "platform/KestleError.h"
#include "sysinfo/SystemTexts.h"

namespace {

const ISystemTexts* ChosenTexts = nullptr;

const ISystemTexts& Texts() {
    if (ChosenTexts == nullptr)
        throw KestleError("The system texts were asked for before the program chose them");
    return *ChosenTexts;
}

} // namespace

void UseSystemTexts(const ISystemTexts& texts) {
    // Only the address is kept, so `texts` must outlive every later call.
    ChosenTexts = &texts;
}

std::string CpuDescriptionText() {
    return Texts().CpuDescriptionText();
}

std::string ProgramVersionText() {
    return Texts().ProgramVersionText();
}

std::string OsDescriptionText() {
    return Texts().OsDescriptionText();
}

std::string CpuFeatureListText() {
    return Texts().CpuFeatureListText();
}
