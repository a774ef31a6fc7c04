// Logs grow past 2 GiB over the years; a 32-bit off_t would stop them there.
#define _FILE_OFFSET_BITS 64

#include "platform/LogFile.h"

#include "platform/KestleError.h"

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

// As many links in a row as the kernel itself follows.
constexpr int MaximumLinkHops = 40;
// A name replaced again and again between opening and locking is not a log.
constexpr int MaximumOpenAttempts = 100;
// Blocks of other instances take milliseconds; a wait this long is worth a word.
constexpr int QuietLockWaitMilliseconds = 1000;
constexpr int LockPollMilliseconds = 10;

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

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const struct stat& left, const struct stat& right) {
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

class TDescriptor {
public:
    explicit TDescriptor(int descriptor = -1) : Value(descriptor) {}
    ~TDescriptor() { Reset(); }
    TDescriptor(TDescriptor&& other) noexcept : Value(other.Value) { other.Value = -1; }
    TDescriptor& operator=(TDescriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            Value = other.Value;
            other.Value = -1;
        }
        return *this;
    }
    int Get() const { return Value; }
    bool Valid() const { return Value >= 0; }
    void Reset() {
        if (Value >= 0)
            close(Value);
        Value = -1;
    }

private:
    int Value;
};

// The log's name as found in its folder. Only the folder is held open, not
// the path, so nothing is looked up twice along a path that may change.
struct TLogEntry {
    TDescriptor Folder;
    std::string Name;
};

TLogEntry OpenFolderOf(const std::string& fileName, const std::string& path, int relativeTo) {
    // A folder the user may search but not list is no obstacle.
    TDescriptor folder(
        openat(relativeTo, FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        RaiseWriteError(fileName, errno);
    std::string name = BaseOf(path);
    if (name.empty())
        RaiseReadError(fileName, EISDIR);
    return {std::move(folder), std::move(name)};
}

// A link planted in a shared folder by another user must not steer the write
// elsewhere: the kernel's rule for sticky folders, applied to every folder.
void CheckLinkMayBeFollowed(const std::string& fileName, int link, int folder) {
    struct stat linkStatus;
    struct stat folderStatus;
    if (fstat(link, &linkStatus) != 0 || fstat(folder, &folderStatus) != 0)
        RaiseWriteError(fileName, errno);
    if (linkStatus.st_uid != geteuid() && linkStatus.st_uid != folderStatus.st_uid)
        RaiseLogError("write", fileName,
                      "it is a symbolic link of another user (uid " +
                          std::to_string(linkStatus.st_uid) + "), which is not followed");
}

// Follows the links at the end of the path, each read once from the link that
// was checked, down to the entry that is no link (or does not exist yet).
TLogEntry ResolveLinks(const std::string& fileName, struct stat& status, bool& exists) {
    TLogEntry entry = OpenFolderOf(fileName, fileName, AT_FDCWD);
    for (int hop = 0; hop <= MaximumLinkHops; ++hop) {
        if (fstatat(entry.Folder.Get(), entry.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                RaiseWriteError(fileName, errno);
            exists = false;
            return entry;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return entry;
        }
        const TDescriptor link(
            openat(entry.Folder.Get(), entry.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!link.Valid())
            RaiseWriteError(fileName, errno);
        CheckLinkMayBeFollowed(fileName, link.Get(), entry.Folder.Get());
        char target[PATH_MAX];
        const ssize_t size = readlinkat(link.Get(), "", target, sizeof target);
        if (size < 0)
            RaiseWriteError(fileName, errno);
        if (static_cast<std::size_t>(size) >= sizeof target)
            RaiseWriteError(fileName, ENAMETOOLONG);
        const std::string path(target, static_cast<std::size_t>(size));
        // A relative target names a place seen from the link's own folder.
        entry = OpenFolderOf(fileName, path, path[0] == '/' ? AT_FDCWD : entry.Folder.Get());
    }
    RaiseWriteError(fileName, ELOOP);
}

void CheckRegularFile(const std::string& fileName, const struct stat& status) {
    if (S_ISDIR(status.st_mode))
        RaiseReadError(fileName, EISDIR);
    // A pipe or a device would hang the program or feed it endless bytes.
    if (!S_ISREG(status.st_mode))
        RaiseLogError("read", fileName, "it is not a regular file");
}

void ResolveAccessDenied(const std::string& fileName, const TLogEntry& entry) {
    const TDescriptor readable(openat(entry.Folder.Get(), entry.Name.c_str(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (readable.Valid())
        RaiseWriteError(fileName, EACCES);
    RaiseReadError(fileName, EACCES);
}

// Opens the log found by ResolveLinks, creating it when `existing` is null.
// Gives an invalid descriptor when the name was taken, removed or replaced by
// a link since it was looked at.
TDescriptor OpenForAppending(const std::string& fileName, const TLogEntry& entry,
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
        struct stat status {};
        bool exists = false;
        Entry = ResolveLinks(FileName, status, exists);
        Log = OpenForAppending(FileName, Entry, exists ? &status : nullptr);
        if (!Log.Valid())
            return false;
        Created = !exists;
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
    TLogEntry Entry;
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
        struct stat status {};
        bool exists = false;
        const TLogEntry entry = ResolveLinks(fileName, status, exists);
        if (exists) {
            // Opening proves the rights as the kernel sees them, and writes nothing.
            OpenForAppending(fileName, entry, &status);
        } else if (faccessat(entry.Folder.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
            RaiseWriteError(fileName, errno);
        }
        CheckBelowFileSizeLimit(fileName, exists ? status.st_size : 0);
    }
};

} // namespace

ILogFileSystem& SystemLogFileSystem() {
    static TSystemLogFileSystem fileSystem;
    return fileSystem;
}
