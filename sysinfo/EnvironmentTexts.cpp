/*
 * Forms the texts that describe the build, the program version, the operating system and the
 * processor's vendor and SIMD features. The build's part is fixed at compile time from macros; the
 * others are formed on each call from what the caller passes in, with small constant tables
 * turning numbers and flags into words.
 */
#include "sysinfo/EnvironmentTexts.h"

#include "platform/FileVersion.h"
#include "sysinfo/SystemInfoUnit.h"

#include <cstdint>
#include <string_view>

// Both are 1 when the build checks indexing and integer overflow.
#ifndef KESTLE_RANGE_CHECKS
#error "KESTLE_RANGE_CHECKS must be defined by the build"
#endif
#ifndef KESTLE_OVERFLOW_CHECKS
#error "KESTLE_OVERFLOW_CHECKS must be defined by the build"
#endif

namespace {

#define KESTLE_TEXT(value) #value
// The extra step is needed because # does not expand its operand: KESTLE_TEXT(__GNUC__) alone
// would give the macro's name, while this gives its number, such as "13".
#define KESTLE_NUMBER_TEXT(value) KESTLE_TEXT(value)
#if defined(__clang__)
// Clang is tested for first because it defines __GNUC__ as well. The adjacent literals join
// without a blank, as in "GCC13".
constexpr const char* CompilerWord = "Clang" KESTLE_NUMBER_TEXT(__clang_major__);
#else
constexpr const char* CompilerWord = "GCC" KESTLE_NUMBER_TEXT(__GNUC__);
#endif

#ifdef __OPTIMIZE__
// The compiler defines __OPTIMIZE__ for an optimising build, so this follows the flags this file
// is compiled with.
constexpr bool Optimized = true;
#else
constexpr bool Optimized = false;
#endif

std::string Setting(char letter, bool on) {
    // The braces make a string of these two characters, such as "R+"; in parentheses the letter
    // would be taken as a repeat count.
    return {letter, on ? '+' : '-'};
}

struct TOsName {
    std::uint32_t PlatformId;
    std::uint32_t Major;
    std::uint32_t Minor;
    std::string_view Name;
};

// The platform is part of the key because version 4.0 occurs under both, as Windows NT 4.0 and as
// Windows 95.
constexpr TOsName OsNames[] = {
    {OsPlatformNt, 3, 51, "Windows NT 3.51"},    {OsPlatformNt, 4, 0, "Windows NT 4.0"},
    {OsPlatformNt, 5, 0, "Windows 2000"},        {OsPlatformNt, 5, 1, "Windows XP"},
    {OsPlatformNt, 5, 2, "Windows Server 2003"}, {OsPlatformNt, 6, 0, "Windows Vista"},
    {OsPlatform9x, 4, 0, "Windows 95"},          {OsPlatform9x, 4, 10, "Windows 98"},
    {OsPlatform9x, 4, 90, "Windows Me"},
};

std::string OsName(const TOsVersionInfo& version) {
    for (const TOsName& entry : OsNames)
        if (entry.PlatformId == version.PlatformId && entry.Major == version.MajorVersion &&
            entry.Minor == version.MinorVersion)
            return std::string(entry.Name);
    // Linux has no row in the table, so it always gets the name that the system itself reported.
    return version.SystemName;
}

std::string PlatformTag(std::uint32_t platformId) {
    switch (platformId) {
    case OsPlatformNt:
        return "NT";
    case OsPlatform9x:
        return "9x";
    case OsPlatformLinux:
        return "Linux";
    default:
        return std::to_string(platformId);
    }
}

struct TSimdFeature {
    TCpuFeature Feature;
    std::string_view Text;
};

// Each text brings its own leading blank, so the list needs no separators; the order here is the
// order shown.
constexpr TSimdFeature SimdFeatures[] = {
    {pfMmx, " MMX"}, {pfSse, " SSE"}, {pfSse2, " SSE2"}, {pfSse3, " SSE3"}};

} // namespace

std::string ToolchainName() {
    return CompilerWord;
}

std::string BuildSettingsText() {
    return Setting('R', KESTLE_RANGE_CHECKS) + " " + Setting('Q', KESTLE_OVERFLOW_CHECKS) + " " +
           Setting('O', Optimized);
}

std::string ProgramVersionText(const std::string& programFile) {
    TFileVersion version;
    ReadFileVersion(programFile, version);
    return std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
           std::to_string(version.Release);
}

std::string OsDescriptionText(const IOsVersionSource& source) {
    const TOsVersionInfo version = source.Read();
    // The numbers are shown as signed decimals, all 32 bits of each.
    const auto number = [](std::uint32_t value) {
        // A value with the top bit set shows as negative: 0xFFFFFFFF gives -1.
        return std::to_string(static_cast<std::int32_t>(value));
    };
    // Version 5.1 build 2600 on the NT platform with "Service Pack 3" reads "Windows XP
    // (NT.5.1.2600) Service Pack 3".
    return OsName(version) + " (" + PlatformTag(version.PlatformId) + "." +
           number(version.MajorVersion) + "." + number(version.MinorVersion) + "." +
           number(version.BuildNumber) + ") " + version.ServicePack;
}

std::string CpuFeatureListText(const TCpuIdentity& identity) {
    std::string text(VendorNames.at(identity.Vendor));
    for (const TSimdFeature& simd : SimdFeatures)
        if (identity.Features.Contains(simd.Feature))
            text += simd.Text;
    return text;
}
