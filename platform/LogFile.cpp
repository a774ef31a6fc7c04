// Logs grow past 2 GiB over the years; a 32-bit off_t would stop them there.
#define _FILE_OFFSET_BITS 64

#include "platform/LogFile.h"

#include "platform/KestleError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseLogError(const char* action, const std::string& fileName,
                                const std::string& reason) {
    throw KestleError(std::string("Cannot ") + action + " the log file \"" + fileName +
                      "\": " + reason + ".");
}

std::string SystemReason(int errorCode) {
    // A failure that left no error code is still a failure of the device.
    return std::strerror(errorCode != 0 ? errorCode : EIO);
}

[[noreturn]] void RaiseReadError(const std::string& fileName, int errorCode) {
    RaiseLogError("read", fileName, SystemReason(errorCode));
}

[[noreturn]] void RaiseWriteError(const std::string& fileName, int errorCode) {
    RaiseLogError("write", fileName, SystemReason(errorCode));
}

std::string FolderOf(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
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
                RaiseReadError(FileName, errno);
        }
    }

private:
    std::string FileName;
    int Descriptor;
};

class TSystemLogReplacement final : public ILogReplacement {
public:
    explicit TSystemLogReplacement(std::string fileName)
        : FileName(std::move(fileName)), TargetName(LinkTarget(FileName)),
          Folder(FolderOf(TargetName)) {
        CreateTemporary();
        KeepModeAndOwnerOfExistingFile();
    }

    ~TSystemLogReplacement() override {
        if (Descriptor >= 0)
            close(Descriptor);
        if (!Committed)
            unlink(TemporaryName.c_str());
    }

    void Write(const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t count = write(Descriptor, data, size);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                RaiseWriteError(FileName, errno);
            }
            if (count == 0)
                RaiseWriteError(FileName, ENOSPC);
            data += count;
            size -= static_cast<std::size_t>(count);
        }
    }

    void Commit() override {
        if (fdatasync(Descriptor) != 0)
            RaiseWriteError(FileName, errno);
        const int descriptor = Descriptor;
        Descriptor = -1;
        // Some file systems report a failed write only when the file is closed.
        if (close(descriptor) != 0)
            RaiseWriteError(FileName, errno);
        if (rename(TemporaryName.c_str(), TargetName.c_str()) != 0)
            RaiseWriteError(FileName, errno);
        Committed = true;
        SyncFolder();
    }

private:
    static constexpr int CreationAttempts = 100;

    void CreateTemporary() {
        std::random_device entropy;
        std::uniform_int_distribution<unsigned> suffixDigits(0, 0xFFFFFF);
        for (int attempt = 0; attempt < CreationAttempts; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%06x.tmp", suffixDigits(entropy));
            TemporaryName = TargetName + suffix;
            // 0666 lets the user's umask decide, as for any new file.
            Descriptor = open(TemporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (Descriptor >= 0)
                return;
            if (errno != EEXIST)
                break;
        }
        const int reason = errno;
        TemporaryName.clear();
        RaiseWriteError(FileName, reason);
    }

    // A log kept elsewhere through a symbolic link is replaced where it lies,
    // and the link stays.
    static std::string LinkTarget(const std::string& fileName) {
        struct stat link;
        if (lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return fileName;
        char* const target = realpath(fileName.c_str(), nullptr);
        if (target == nullptr)
            return fileName;
        std::string resolved = target;
        std::free(target);
        return resolved;
    }

    void KeepModeAndOwnerOfExistingFile() {
        struct stat existing;
        if (stat(TargetName.c_str(), &existing) != 0)
            return;
        // Only the superuser may give a file away; others keep what they can.
        if (fchown(Descriptor, existing.st_uid, existing.st_gid) != 0 && errno != EPERM)
            RaiseWriteError(FileName, errno);
        if (fchmod(Descriptor, existing.st_mode & 07777) != 0)
            RaiseWriteError(FileName, errno);
    }

    // Without this the rename itself may be lost in a crash, leaving the old
    // content, which is whole but lacks the new block.
    void SyncFolder() {
        const int folder = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            RaiseWriteError(FileName, errno);
        const bool synced = fsync(folder) == 0 || errno == EINVAL;
        const int reason = errno;
        close(folder);
        if (!synced)
            RaiseWriteError(FileName, reason);
    }

    std::string FileName;
    std::string TargetName;
    std::string Folder;
    std::string TemporaryName;
    int Descriptor = -1;
    bool Committed = false;
};

class TSystemLogFileSystem final : public ILogFileSystem {
public:
    std::unique_ptr<ILogSource> OpenExisting(const std::string& fileName) override {
        // Non-blocking so that a pipe under the log's name cannot hang the open.
        const int descriptor = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (descriptor < 0) {
            if (errno == ENOENT)
                return nullptr;
            RaiseReadError(fileName, errno);
        }
        auto source = std::make_unique<TSystemLogSource>(fileName, descriptor);
        struct stat status;
        if (fstat(descriptor, &status) != 0)
            RaiseReadError(fileName, errno);
        if (S_ISDIR(status.st_mode))
            RaiseReadError(fileName, EISDIR);
        if (!S_ISREG(status.st_mode))
            RaiseLogError("read", fileName, "it is not a regular file");
        return source;
    }

    std::unique_ptr<ILogReplacement> BeginReplacement(const std::string& fileName) override {
        return std::make_unique<TSystemLogReplacement>(fileName);
    }
};

} // namespace

ILogFileSystem& SystemLogFileSystem() {
    static TSystemLogFileSystem fileSystem;
    return fileSystem;
}
