#pragma once
#include <cstdint>
#include <string>

// Platform identifiers of the version record; Linux takes one that the older
// platforms never used.
constexpr std::uint32_t OsPlatform9x = 1;
constexpr std::uint32_t OsPlatformNt = 2;
constexpr std::uint32_t OsPlatformLinux = 0x4C58;

// The version of the running operating system in the shape the log headers
// have always used. On Linux the numbers are the kernel's major, minor and
// patch level, the service-pack text is the kernel's full release string and
// the system name is the distribution's; older platforms have no system name.
struct TOsVersionInfo {
    std::uint32_t PlatformId = 0;
    std::uint32_t MajorVersion = 0;
    std::uint32_t MinorVersion = 0;
    std::uint32_t BuildNumber = 0;
    std::string ServicePack;
    std::string SystemName;
};

class IOsVersionSource {
public:
    virtual ~IOsVersionSource() = default;
    // Raises through the OS-call check when the system cannot tell.
    virtual TOsVersionInfo Read() const = 0;
};

// The version record of a Linux system from its kernel release string (as
// uname gives it, "6.1.0-18-amd64") and the text of its os-release file.
TOsVersionInfo LinuxVersionInfo(const std::string& kernelRelease, const std::string& osRelease);
