// Logs grow past 2 GiB over the years; a 32-bit off_t would stop them there.
#define _FILE_OFFSET_BITS 64

#include "platform/linux/SystemServices.h"

#include "platform/KestleError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseReadError(const std::string& fileName, const std::string& reason) {
    throw KestleError("Cannot read the log file \"" + fileName + "\": " + reason + ".");
}

std::string SystemReason(int errorCode) {
    // A failure that left no error code is still a failure of the device.
    return std::strerror(errorCode != 0 ? errorCode : EIO);
}

class TSystemLogSource final : public ILogSource {
public:
    TSystemLogSource(std::string fileName, int descriptor)
        : FileName(std::move(fileName)), Descriptor(descriptor) {}
    ~TSystemLogSource() override { close(Descriptor); }

    std::size_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t count = read(Descriptor, buffer, capacity);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR)
                RaiseReadError(FileName, SystemReason(errno));
        }
    }

private:
    std::string FileName;
    int Descriptor;
};

class TSystemLogReading final : public ILogReading {
public:
    std::unique_ptr<ILogSource> Open(const std::string& fileName) override {
        // Non-blocking so that a pipe under a log's name cannot hang the open.
        const int descriptor = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (descriptor < 0)
            RaiseReadError(fileName, SystemReason(errno));
        auto source = std::make_unique<TSystemLogSource>(fileName, descriptor);
        struct stat status;
        if (fstat(descriptor, &status) != 0)
            RaiseReadError(fileName, SystemReason(errno));
        if (S_ISDIR(status.st_mode))
            RaiseReadError(fileName, SystemReason(EISDIR));
        if (!S_ISREG(status.st_mode))
            RaiseReadError(fileName, "it is not a regular file");
        return source;
    }
};

} // namespace

ILogReading& SystemLogReading() {
    static TSystemLogReading reading;
    return reading;
}
