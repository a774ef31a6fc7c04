/*
 * Answers each text by handing the matching part of Sources to a free function, keeping no result
 * between calls.
 */
#include "sysinfo/SystemTexts.h"

#include "sysinfo/EnvironmentTexts.h"
#include "sysinfo/SystemInfoUnit.h"

#include <filesystem>

std::string TSystemTexts::ProgramFileName() const {
    return std::filesystem::path(Sources.ProgramFile).filename().string();
}

std::string TSystemTexts::ProgramVersionText() const {
    return ::ProgramVersionText(Sources.ProgramFile);
}

std::string TSystemTexts::BuildSettingsText() const {
    // The leading :: is needed: without it the member would call itself without end.
    return ::BuildSettingsText();
}

std::string TSystemTexts::OsDescriptionText() const {
    return ::OsDescriptionText(Sources.OsVersion);
}

std::string TSystemTexts::CpuDescriptionText() const {
    return ::CpuDescriptionText(Sources.Cpu);
}

std::string TSystemTexts::CpuMachineText() const {
    return ::CpuMachineText(Sources.Cpu.Threads);
}

std::string TSystemTexts::CpuFeatureListText() const {
    return ::CpuFeatureListText(Sources.Identity);
}

TResultFileNames TSystemTexts::ResultFileNames(std::optional<unsigned> lineOffset) const {
    // The version goes in as a function, so the program file is asked anew for each of the three
    // names.
    return ComposeResultFileNames(
        Sources.TuningTarget, Sources.Identity, [this] { return ProgramVersionText(); },
        lineOffset);
}
