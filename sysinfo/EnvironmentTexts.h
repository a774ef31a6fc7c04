#pragma once
#include "cpuid/TarnwickCPUID.h"
#include "platform/OsVersion.h"

#include <string>

// "%d.%d.%d" of the file version of `programFile`; 0.0.0 when it has none.
std::string ProgramVersionText(const std::string& programFile);

// The operating system's name and version numbers; raises when the system
// cannot tell its version.
std::string OsDescriptionText(const IOsVersionSource& source);

// The vendor's name and the SIMD features that `identity` holds.
std::string CpuFeatureListText(const TCpuIdentity& identity);
