#define _FILE_OFFSET_BITS 64

#include "platform/linux/SystemServices.h"

#include "platform/linux/FileLinks.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

class TSystemBoundedFiles final : public IBoundedFiles {
public:
    std::vector<unsigned char> ReadWhole(const std::string& fileName,
                                         std::size_t largest) override {
        const TFileSubject subject("file \"" + fileName + "\"");
        // Not blocking: opening a pipe with no writer must not wait for one.
        const TDescriptor file(
            open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.Valid())
            subject.RaiseSystem("read", errno);
        struct stat status;
        if (fstat(file.Get(), &status) != 0)
            subject.RaiseSystem("read", errno);
        if (S_ISDIR(status.st_mode))
            subject.RaiseSystem("read", EISDIR);
        if (!S_ISREG(status.st_mode))
            subject.Raise("read", "it is not a regular file");
        if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > largest)
            subject.Raise("read", "it is larger than " + std::to_string(largest) + " bytes");
        std::vector<unsigned char> content(static_cast<std::size_t>(status.st_size));
        std::size_t filled = 0;
        while (filled < content.size()) {
            const ssize_t count =
                read(file.Get(), content.data() + filled, content.size() - filled);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                subject.RaiseSystem("read", errno);
            if (count == 0)
                break;
            filled += static_cast<std::size_t>(count);
        }
        // A file that shrank while it was read is taken as far as it went.
        content.resize(filled);
        return content;
    }
};

} // namespace

IBoundedFiles& SystemBoundedFiles() {
    static TSystemBoundedFiles files;
    return files;
}
