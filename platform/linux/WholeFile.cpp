#define _FILE_OFFSET_BITS 64

#include "platform/linux/SystemServices.h"

#include "platform/KestleError.h"
#include "platform/linux/FileLinks.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

// Temporary names taken meanwhile by others are tried again with new ones.
constexpr int TemporaryNameAttempts = 100;
// Room for the temporary name's dot and suffix within a folder entry's limit.
constexpr std::size_t TemporaryNameRoom = NAME_MAX - 16;

TFileSubject WholeFileSubject(const std::string& fileName) {
    return TFileSubject("file \"" + fileName + "\"");
}

// Why the folder takes no new entry, 0 where it does. Root could write
// there all the same, but its owner asked for no writes.
int FolderRefusal(const TFileEntry& entry, struct stat& folder) {
    if (fstat(entry.Folder.Get(), &folder) != 0)
        return errno;
    if ((folder.st_mode & 0222) == 0)
        return EACCES;
    return faccessat(entry.Folder.Get(), ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// A file is replaced only by a new one renamed over it, so that a write that
// fails half-way, at a full disk or a file-size limit, leaves it whole; what
// would stop that is found before anything is written.
void CheckReplaceableEntry(const TFileSubject& subject, const TFileEntry& entry) {
    struct stat folder;
    const int folderRefusal = FolderRefusal(entry, folder);
    if (!entry.Exists) {
        if (folderRefusal != 0)
            subject.RaiseSystem("create", folderRefusal);
        return;
    }
    if (S_ISDIR(entry.Status.st_mode))
        subject.RaiseSystem("write", EISDIR);
    // A device or a pipe replaced by a regular file would be lost to its users.
    if (!S_ISREG(entry.Status.st_mode))
        subject.Raise("write", "it is not a regular file");
    // Root could write it all the same, but its owner asked for no writes.
    if ((entry.Status.st_mode & 0222) == 0 ||
        faccessat(entry.Folder.Get(), entry.Name.c_str(), W_OK, AT_EACCESS) != 0)
        subject.RaiseSystem("write", (entry.Status.st_mode & 0222) == 0 ? EACCES : errno);
    if (folderRefusal != 0)
        subject.Raise("write", std::string("its folder takes no new file (") +
                                   std::strerror(folderRefusal) +
                                   "), and the file is only replaced by a new one, so that a "
                                   "failed write cannot lose it");
    // In a sticky folder only the owners of the file or of the folder may
    // rename over it.
    const uid_t user = geteuid();
    if ((folder.st_mode & S_ISVTX) != 0 && user != 0 && entry.Status.st_uid != user &&
        folder.st_uid != user)
        subject.Raise("write", "it lies in a shared folder and belongs to another user (uid " +
                                   std::to_string(entry.Status.st_uid) +
                                   "), so it cannot be replaced by a new file");
}

void WriteAll(const TFileSubject& subject, int descriptor, std::string_view content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = write(descriptor, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            subject.RaiseSystem("write", count < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(count);
    }
    // A file system that cannot sync (EINVAL) still holds what was written.
    if (fdatasync(descriptor) != 0 && errno != EINVAL)
        subject.RaiseSystem("write", errno);
}

// A new file in the folder under a name of its own, removed again unless kept.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const TFileEntry& entry) : Folder(entry.Folder.Get()) {
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
            Name.assign(1, '.');
            Name.append(entry.Name, 0, TemporaryNameRoom);
            Name += '.';
            Name += std::to_string(random() % 1000000);
            File = TDescriptor(openat(Folder, Name.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (File.Valid() || errno != EEXIST)
                return;
        }
    }
    ~TTemporaryFile() {
        if (File.Valid() && !Kept)
            unlinkat(Folder, Name.c_str(), 0);
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    int Get() const { return File.Get(); }
    bool Valid() const { return File.Valid(); }
    bool RenameTo(const std::string& name) {
        Kept = renameat(Folder, Name.c_str(), Folder, name.c_str()) == 0;
        return Kept;
    }

private:
    int Folder;
    std::string Name;
    TDescriptor File;
    bool Kept = false;
};

class TSystemWholeFiles final : public IWholeFiles {
public:
    void CheckReplaceable(const std::string& fileName) override {
        const TFileSubject subject = WholeFileSubject(fileName);
        CheckReplaceableEntry(subject, ResolveFileLinks(fileName, subject));
    }

    // The earlier file stays as it was whenever this raises.
    void Replace(const std::string& fileName, std::string_view content) override {
        const TFileSubject subject = WholeFileSubject(fileName);
        const TFileEntry entry = ResolveFileLinks(fileName, subject);
        CheckReplaceableEntry(subject, entry);
        TTemporaryFile temporary(entry);
        if (!temporary.Valid())
            subject.RaiseSystem(entry.Exists ? "write" : "create", errno);
        WriteAll(subject, temporary.Get(), content);
        // The new file keeps the rights of the one it replaces.
        if (entry.Exists && fchmod(temporary.Get(), entry.Status.st_mode & 07777) != 0)
            subject.RaiseSystem("write", errno);
        if (!temporary.RenameTo(entry.Name))
            subject.RaiseSystem("write", errno);
        const TDescriptor folder(
            openat(entry.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid())
            fsync(folder.Get());
    }

    bool SameFile(const std::string& left, const std::string& right) override {
        try {
            const TFileEntry one = ResolveFileLinks(left, WholeFileSubject(left));
            const TFileEntry other = ResolveFileLinks(right, WholeFileSubject(right));
            if (one.Exists || other.Exists)
                return one.Exists && other.Exists && ::SameFile(one.Status, other.Status);
            struct stat oneFolder;
            struct stat otherFolder;
            return one.Name == other.Name && fstat(one.Folder.Get(), &oneFolder) == 0 &&
                   fstat(other.Folder.Get(), &otherFolder) == 0 &&
                   ::SameFile(oneFolder, otherFolder);
        } catch (const KestleError&) {
            // A name that leads nowhere is no file of the other's.
            return false;
        }
    }
};

} // namespace

IWholeFiles& SystemWholeFiles() {
    static TSystemWholeFiles files;
    return files;
}
