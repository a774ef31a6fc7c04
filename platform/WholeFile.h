#pragma once
#include <string>
#include <string_view>

// Files that are written whole: an export, a saved report, a batch's JSON.
class IWholeFiles {
public:
    virtual ~IWholeFiles() = default;
    // Raises the error that Replace would raise for a reason that shows
    // before anything is written; changes nothing.
    virtual void CheckReplaceable(const std::string& fileName) = 0;
    // Puts `content` in the place of the file, or creates it. Raises
    // KestleError with the file's name and the reason; an earlier file then
    // stays as it was. Where that could not be kept, such as in a folder
    // that takes no new file, nothing is written and the check raises too.
    virtual void Replace(const std::string& fileName, std::string_view content) = 0;
    // Whether the two names lead to one file, existing or still to be created.
    virtual bool SameFile(const std::string& left, const std::string& right) = 0;
};
