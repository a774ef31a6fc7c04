#define _FILE_OFFSET_BITS 64

#include "platform/linux/FileLinks.h"

#include "platform/KestleError.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// As many links in a row as the kernel itself follows.
constexpr int MaximumLinkHops = 40;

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

TFileEntry OpenFolderOf(const TFileSubject& subject, const std::string& path, int relativeTo) {
    // A folder the user may search but not list is no obstacle.
    TDescriptor folder(
        openat(relativeTo, FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        subject.RaiseSystem("write", errno);
    std::string name = BaseOf(path);
    if (name.empty())
        subject.RaiseSystem("read", EISDIR);
    return {std::move(folder), std::move(name)};
}

void CheckLinkMayBeFollowed(const TFileSubject& subject, int link, int folder) {
    struct stat linkStatus;
    struct stat folderStatus;
    if (fstat(link, &linkStatus) != 0 || fstat(folder, &folderStatus) != 0)
        subject.RaiseSystem("write", errno);
    if (linkStatus.st_uid != geteuid() && linkStatus.st_uid != folderStatus.st_uid)
        subject.Raise("write", "it is a symbolic link of another user (uid " +
                                   std::to_string(linkStatus.st_uid) + "), which is not followed");
}

} // namespace

TDescriptor& TDescriptor::operator=(TDescriptor&& other) noexcept {
    if (this != &other) {
        Reset();
        Value = other.Value;
        other.Value = -1;
    }
    return *this;
}

void TDescriptor::Reset() {
    if (Value >= 0)
        close(Value);
    Value = -1;
}

void TFileSubject::Raise(const char* action, const std::string& reason) const {
    throw KestleError(std::string("Cannot ") + action + " " + Subject + ": " + reason + ".");
}

void TFileSubject::RaiseSystem(const char* action, int errorCode) const {
    // A failure that left no error code is still a failure of the device.
    Raise(action, std::strerror(errorCode != 0 ? errorCode : EIO));
}

TFileEntry ResolveFileLinks(const std::string& fileName, const TFileSubject& subject) {
    TFileEntry entry = OpenFolderOf(subject, fileName, AT_FDCWD);
    for (int hop = 0; hop <= MaximumLinkHops; ++hop) {
        if (fstatat(entry.Folder.Get(), entry.Name.c_str(), &entry.Status, AT_SYMLINK_NOFOLLOW) !=
            0) {
            if (errno != ENOENT)
                subject.RaiseSystem("write", errno);
            entry.Exists = false;
            return entry;
        }
        if (!S_ISLNK(entry.Status.st_mode)) {
            entry.Exists = true;
            return entry;
        }
        const TDescriptor link(
            openat(entry.Folder.Get(), entry.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!link.Valid())
            subject.RaiseSystem("write", errno);
        CheckLinkMayBeFollowed(subject, link.Get(), entry.Folder.Get());
        char target[PATH_MAX];
        const ssize_t size = readlinkat(link.Get(), "", target, sizeof target);
        if (size < 0)
            subject.RaiseSystem("write", errno);
        if (static_cast<std::size_t>(size) >= sizeof target)
            subject.RaiseSystem("write", ENAMETOOLONG);
        const std::string path(target, static_cast<std::size_t>(size));
        // A relative target names a place seen from the link's own folder.
        entry = OpenFolderOf(subject, path, path[0] == '/' ? AT_FDCWD : entry.Folder.Get());
    }
    subject.RaiseSystem("write", ELOOP);
}

bool SameFile(const struct stat& left, const struct stat& right) {
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}
