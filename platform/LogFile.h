#pragma once
#include <string>
#include <string_view>

// The file operations behind the result logs.
class ILogFileSystem {
public:
    virtual ~ILogFileSystem() = default;
    // Adds `block` at the end of the log, on a line of its own: when the log's
    // last byte ends no line, a CR LF goes first. A log that does not exist is
    // created. Raises KestleError naming the file when the block cannot be
    // added; the log then holds its earlier bytes.
    virtual void AppendBlock(const std::string& fileName, std::string_view block) = 0;
    // Deletes the file (a link, not what it points to) when there is one; a
    // file that stays is no error.
    virtual void Remove(const std::string& fileName) = 0;

    // Raises the error that AppendBlock would raise for a reason that shows
    // before anything is written; changes nothing.
    virtual void CheckAppendable(const std::string& fileName) = 0;
};
