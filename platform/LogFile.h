#pragma once
#include <cstddef>
#include <memory>
#include <string>

// The earlier content of a log, read in pieces so that a log of any size
// passes through a small buffer.
class ILogSource {
public:
    virtual ~ILogSource() = default;
    // Fills at most `capacity` bytes and returns how many; 0 at the end.
    // Raises KestleError naming the file when reading fails.
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
};

// The new content of a log, written beside it and put in its place in one
// step by Commit. Until then the file keeps its earlier content; a
// replacement destroyed without Commit leaves no trace.
class ILogReplacement {
public:
    virtual ~ILogReplacement() = default;
    // Raises KestleError naming the file when a byte cannot be written.
    virtual void Write(const char* data, std::size_t size) = 0;
    // Makes the new content durable and puts it in place of the old.
    virtual void Commit() = 0;
};

// The file operations behind the result logs.
class ILogFileSystem {
public:
    virtual ~ILogFileSystem() = default;
    // The file's content, or nothing when no file of that name exists.
    virtual std::unique_ptr<ILogSource> OpenExisting(const std::string& fileName) = 0;
    virtual std::unique_ptr<ILogReplacement> BeginReplacement(const std::string& fileName) = 0;
};

// The operating system's files: the replacement is a temporary file in the
// log's folder, synced and renamed over the log, and the folder synced after.
ILogFileSystem& SystemLogFileSystem();
