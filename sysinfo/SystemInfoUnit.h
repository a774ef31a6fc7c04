#pragma once
#include <string>

class ISystemTexts;

// Texts that describe the build and this machine, read anew on every call
// from the texts that the program's entry chose; each raises before then.
void UseSystemTexts(const ISystemTexts& texts);

// The processor's name, identification, clock and topology; raises when a
// probe thread or the performance counter fails.
std::string CpuDescriptionText();
// One word naming the compiler and its version.
std::string ToolchainName();
// Range checking, overflow checking and optimisation of this build: "R- Q- O+".
std::string BuildSettingsText();
// The file version of the program's own file, without its build part.
std::string ProgramVersionText();
// The operating system's name and version; raises when the system cannot tell.
std::string OsDescriptionText();
// The processor vendor's name and its SIMD features.
std::string CpuFeatureListText();
