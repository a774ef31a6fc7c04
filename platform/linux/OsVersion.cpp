/*
 * Gathers what identifies the running Linux system: the kernel release from uname and the text of
 * the first os-release file that yields any, both handed to LinuxVersionInfo.
 */
#include "platform/linux/SystemServices.h"

#include "platform/OsCall.h"

#include <fstream>
#include <sstream>
#include <sys/utsname.h>

namespace {

std::string ReadWholeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened adds nothing here, so the caller gets an empty string.
    text << file.rdbuf();
    return text.str();
}

class TLinuxOsVersion final : public IOsVersionSource {
public:
    TOsVersionInfo Read() const override {
        utsname system{};
        CheckOsCall(uname(&system) == 0);
        std::string osRelease = ReadWholeFile("/etc/os-release");
        if (osRelease.empty())
            osRelease = ReadWholeFile("/usr/lib/os-release");
        return LinuxVersionInfo(system.release, osRelease);
    }
};

} // namespace

const IOsVersionSource& SystemOsVersion() {
    static const TLinuxOsVersion version;
    return version;
}
