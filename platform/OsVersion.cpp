/*
 * Builds the version record purely from two strings passed in, without asking the system itself.
 * The numbers are parsed from the kernel release, while the system name is looked up in the
 * os-release text with two fallbacks.
 */
#include "platform/OsVersion.h"

#include <charconv>
#include <sstream>

namespace {

// The value of `key` in os-release text: shell-style assignments, the value
// optionally quoted, with backslash escapes inside quotes.
std::string OsReleaseValue(const std::string& osRelease, const std::string& key) {
    std::istringstream lines(osRelease);
    std::string line;
    const std::string prefix = key + "=";
    while (std::getline(lines, line)) {
        // The match is anchored at the line's start, so "NAME=" does not match a "PRETTY_NAME="
        // line.
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.empty() || (value.front() != '"' && value.front() != '\''))
            return value;
        const char quote = value.front();
        std::string unquoted;
        for (std::size_t i = 1; i < value.size() && value[i] != quote; ++i) {
            // Only double quotes give the backslash a meaning: the character after it is taken as
            // it is, even a quote.
            if (value[i] == '\\' && quote == '"' && i + 1 < value.size())
                ++i;
            unquoted += value[i];
        }
        return unquoted;
    }
    return {};
}

} // namespace

TOsVersionInfo LinuxVersionInfo(const std::string& kernelRelease, const std::string& osRelease) {
    TOsVersionInfo info;
    info.PlatformId = OsPlatformLinux;
    // The leading "major.minor.patch"; parts the release string lacks stay 0.
    const char* position = kernelRelease.data();
    const char* const end = position + kernelRelease.size();
    // "6.1.0-18-amd64" gives 6, 1 and 0; each number is stored before the check for a dot ends the
    // loop.
    for (std::uint32_t* part : {&info.MajorVersion, &info.MinorVersion, &info.BuildNumber}) {
        const auto [next, error] = std::from_chars(position, end, *part);
        if (error != std::errc() || next == end || *next != '.')
            break;
        position = next + 1;
    }
    info.ServicePack = kernelRelease;
    info.SystemName = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (info.SystemName.empty())
        info.SystemName = OsReleaseValue(osRelease, "NAME");
    if (info.SystemName.empty())
        info.SystemName = "Linux";
    return info;
}
