// Logs grow past 2 GiB over the years; a 32-bit off_t would stop them there.
#define _FILE_OFFSET_BITS 64

#include "platform/linux/SystemServices.h"

#include "platform/KestleError.h"
#include "platform/linux/FileLinks.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name replaced again and again between opening and locking is not a log.
constexpr int MaximumOpenAttempts = 100;
// Blocks of other instances take milliseconds; a wait this long is worth a word.
constexpr int QuietLockWaitMilliseconds = 1000;
constexpr int LockPollMilliseconds = 10;

TFileSubject LogSubject(const std::string& fileName) {
    return TFileSubject("the log file \"" + fileName + "\"");
}

[[noreturn]] void RaiseLogError(const char* action, const std::string& fileName,
                                const std::string& reason) {
    LogSubject(fileName).Raise(action, reason);
}

[[noreturn]] void RaiseReadError(const std::string& fileName, int errorCode) {
    LogSubject(fileName).RaiseSystem("read", errorCode);
}

[[noreturn]] void RaiseWriteError(const std::string& fileName, int errorCode) {
    LogSubject(fileName).RaiseSystem("write", errorCode);
}

void CheckRegularFile(const std::string& fileName, const struct stat& status) {
    if (S_ISDIR(status.st_mode))
        RaiseReadError(fileName, EISDIR);
    // A pipe or a device would hang the program or feed it endless bytes.
    if (!S_ISREG(status.st_mode))
        RaiseLogError("read", fileName, "it is not a regular file");
}

void ResolveAccessDenied(const std::string& fileName, const TFileEntry& entry) {
    const TDescriptor readable(openat(entry.Folder.Get(), entry.Name.c_str(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (readable.Valid())
        RaiseWriteError(fileName, EACCES);
    RaiseReadError(fileName, EACCES);
}

// Opens the log found by ResolveFileLinks, creating it when `existing` is null.
// Gives an invalid descriptor when the name was taken, removed or replaced by
// a link since it was looked at.
TDescriptor OpenForAppending(const std::string& fileName, const TFileEntry& entry,
                             const struct stat* existing) {
    TDescriptor log;
    if (existing) {
        CheckRegularFile(fileName, *existing);
        // Root could write it all the same, but its owner asked for no writes.
        if ((existing->st_mode & 0222) == 0)
            RaiseWriteError(fileName, EACCES);
        log =
            TDescriptor(openat(entry.Folder.Get(), entry.Name.c_str(),
                               O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    } else {
        // 0666 lets the user's umask decide, as for any new file.
        log = TDescriptor(openat(entry.Folder.Get(), entry.Name.c_str(),
                                 O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 0666));
    }
    if (!log.Valid()) {
        if (errno == ENOENT || errno == EEXIST || errno == ELOOP)
            return log;
        if (errno == EACCES && existing)
            ResolveAccessDenied(fileName, entry);
        RaiseWriteError(fileName, errno);
    }
    return log;
}

void SleepMilliseconds(int milliseconds) {
    const timespec pause{0, milliseconds * 1000000L};
    nanosleep(&pause, nullptr);
}

// Waits for other instances appending to the same log; a long wait is said on
// standard error, so that an unattended run is not taken for a hung one.
void LockExclusively(const std::string& fileName, int descriptor) {
    for (int waited = 0; waited < QuietLockWaitMilliseconds; waited += LockPollMilliseconds) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return;
        // A file system without locks still takes appends.
        if (errno == ENOLCK || errno == EOPNOTSUPP)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            RaiseWriteError(fileName, errno);
        SleepMilliseconds(LockPollMilliseconds);
    }
    std::fprintf(stderr, "Waiting for another program to finish writing the log file \"%s\".\n",
                 fileName.c_str());
    std::fflush(stderr);
    while (flock(descriptor, LOCK_EX) != 0)
        if (errno != EINTR)
            RaiseWriteError(fileName, errno);
}

// A log opened for appending and locked against other instances until it is
// destroyed.
class TLockedLog {
public:
    explicit TLockedLog(const std::string& fileName) : FileName(fileName) {
        for (int attempt = 0; attempt < MaximumOpenAttempts; ++attempt)
            if (TryOpenAndLock())
                return;
        RaiseWriteError(FileName, EAGAIN);
    }

    void Append(std::string_view block) {
        struct stat status;
        if (fstat(Log.Get(), &status) != 0)
            RaiseWriteError(FileName, errno);
        const std::string content =
            (EndsInsideLine(status.st_size) ? "\r\n" : "") + std::string(block);
        Write(content);
        // A file system that cannot sync (EINVAL) still holds what was written.
        if (fdatasync(Log.Get()) != 0 && errno != EINVAL) {
            const int reason = errno;
            TakeBackOwnBytes();
            RaiseWriteError(FileName, reason);
        }
        if (Created)
            SyncFolder();
    }

private:
    // False when the name was taken or replaced meanwhile, by a deletion of
    // the logs or by another program: the lock would guard a file no one sees.
    bool TryOpenAndLock() {
        Entry = ResolveFileLinks(FileName, LogSubject(FileName));
        Log = OpenForAppending(FileName, Entry, Entry.Exists ? &Entry.Status : nullptr);
        if (!Log.Valid())
            return false;
        Created = !Entry.Exists;
        struct stat opened;
        if (fstat(Log.Get(), &opened) != 0)
            RaiseWriteError(FileName, errno);
        CheckRegularFile(FileName, opened);
        LockExclusively(FileName, Log.Get());
        struct stat named;
        return fstatat(Entry.Folder.Get(), Entry.Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               SameFile(named, opened);
    }

    bool EndsInsideLine(off_t size) const {
        if (size == 0)
            return false;
        char last = 0;
        const ssize_t count = pread(Log.Get(), &last, 1, size - 1);
        if (count < 0)
            RaiseReadError(FileName, errno);
        // A lone CR or a lone LF ends a line as well as CR LF does.
        return count == 1 && last != '\r' && last != '\n';
    }

    void Write(const std::string& content) {
        std::size_t written = 0;
        while (written < content.size()) {
            const ssize_t count =
                write(Log.Get(), content.data() + written, content.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                const int reason = count < 0 ? errno : ENOSPC;
                TakeBackOwnBytes();
                RaiseWriteError(FileName, reason);
            }
            if (written == 0)
                OwnStart = lseek(Log.Get(), 0, SEEK_CUR) - count;
            written += static_cast<std::size_t>(count);
            OwnEnd = OwnStart + static_cast<off_t>(written);
        }
    }

    // Only bytes that this write put at the very end are cut: a program that
    // appended after them without the lock keeps its own. A log that this
    // append created goes again, as it was not there before.
    void TakeBackOwnBytes() {
        struct stat status;
        if (fstat(Log.Get(), &status) != 0)
            return;
        if (OwnStart >= 0 && status.st_size == OwnEnd && ftruncate(Log.Get(), OwnStart) == 0) {
            status.st_size = OwnStart;
            fdatasync(Log.Get());
        }
        struct stat named;
        if (Created && status.st_size == 0 &&
            fstatat(Entry.Folder.Get(), Entry.Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(named, status))
            unlinkat(Entry.Folder.Get(), Entry.Name.c_str(), 0);
    }

    // Makes the new log's name durable. The block is already in the file, so a
    // folder that cannot be synced is no failure: a retry would write it twice.
    void SyncFolder() const {
        const TDescriptor folder(
            openat(Entry.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid())
            fsync(folder.Get());
    }

    std::string FileName;
    TFileEntry Entry;
    TDescriptor Log;
    bool Created = false;
    off_t OwnStart = -1;
    off_t OwnEnd = -1;
};

// Every byte added to a log at its file-size limit would be refused.
void CheckBelowFileSizeLimit(const std::string& fileName, off_t size) {
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) >= limit.rlim_cur)
        RaiseWriteError(fileName, EFBIG);
}

class TSystemLogFileSystem final : public ILogFileSystem {
public:
    void AppendBlock(const std::string& fileName, std::string_view block) override {
        TLockedLog(fileName).Append(block);
    }

    void Remove(const std::string& fileName) override { unlink(fileName.c_str()); }

    void CheckAppendable(const std::string& fileName) override {
        const TFileEntry entry = ResolveFileLinks(fileName, LogSubject(fileName));
        if (entry.Exists) {
            // Opening proves the rights as the kernel sees them, and writes nothing.
            OpenForAppending(fileName, entry, &entry.Status);
        } else if (faccessat(entry.Folder.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
            RaiseWriteError(fileName, errno);
        }
        CheckBelowFileSizeLimit(fileName, entry.Exists ? entry.Status.st_size : 0);
    }
};

} // namespace

ILogFileSystem& SystemLogFileSystem() {
    static TSystemLogFileSystem fileSystem;
    return fileSystem;
}
