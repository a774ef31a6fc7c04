#pragma once
// Files grow past 2 GiB; every file that shares these entries must see the
// same 64-bit struct stat.
#if !defined(_FILE_OFFSET_BITS) || _FILE_OFFSET_BITS != 64
#error "define _FILE_OFFSET_BITS as 64 before any include"
#endif
#include <string>
#include <sys/stat.h>
#include <utility>

// A descriptor closed with its owner.
class TDescriptor {
public:
    explicit TDescriptor(int descriptor = -1) : Value(descriptor) {}
    ~TDescriptor() { Reset(); }
    TDescriptor(TDescriptor&& other) noexcept : Value(other.Value) { other.Value = -1; }
    TDescriptor& operator=(TDescriptor&& other) noexcept;
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return Value; }
    bool Valid() const { return Value >= 0; }
    void Reset();

private:
    int Value;
};

// How the errors of one file are told: "Cannot <action> <subject>: <reason>."
class TFileSubject {
public:
    explicit TFileSubject(std::string subject) : Subject(std::move(subject)) {}
    [[noreturn]] void Raise(const char* action, const std::string& reason) const;
    // The reason is the system's text for `errorCode`.
    [[noreturn]] void RaiseSystem(const char* action, int errorCode) const;

private:
    std::string Subject;
};

// A file's name as found in its folder. Only the folder is held open, not the
// path, so nothing is looked up twice along a path that may change.
struct TFileEntry {
    TDescriptor Folder;
    std::string Name;
    bool Exists = false;
    // Of the entry itself, which is no link; when it exists.
    struct stat Status {};
};

// Follows the links at the end of `fileName`, each read once from the link
// that was checked, down to the entry that is no link (or does not exist
// yet). A link planted in a shared folder by another user must not steer a
// write elsewhere: a link is followed only when it belongs to the user or
// to the owner of its folder, the kernel's rule for sticky folders applied to
// every folder. Raises through `subject`.
TFileEntry ResolveFileLinks(const std::string& fileName, const TFileSubject& subject);

bool SameFile(const struct stat& left, const struct stat& right);
