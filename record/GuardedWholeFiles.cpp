#include "record/GuardedWholeFiles.h"

#include "platform/KestleError.h"
#include "record/ResultFiles.h"
#include "sysinfo/ResultNames.h"

#include <memory>

void TGuardedWholeFiles::RefuseLog(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    if (ReadLogFileName(slash == std::string::npos ? fileName : fileName.substr(slash + 1)))
        throw TRefusedRequest("Cannot write file \"" + fileName +
                              "\": its name is that of a log of this program, whose blocks the "
                              "write would replace.");
    std::unique_ptr<ILogSource> source;
    try {
        source = Reading.Open(fileName);
    } catch (const KestleError&) {
        // A file still to be created, or one that cannot be read and so
        // cannot be told by content: the name alone decides.
        return;
    }
    bool log = false;
    try {
        log = HoldsLogBlock(*source);
    } catch (const KestleError&) {
        return;
    }
    if (log)
        throw TRefusedRequest("Cannot write file \"" + fileName +
                              "\": it holds the blocks of a log of this program, which the write "
                              "would replace.");
}

void TGuardedWholeFiles::CheckReplaceable(const std::string& fileName) {
    Files.CheckReplaceable(fileName);
    RefuseLog(fileName);
}

void TGuardedWholeFiles::Replace(const std::string& fileName, std::string_view content) {
    // Asked again: the file may have become a log while the content was made.
    RefuseLog(fileName);
    Files.Replace(fileName, content);
}

bool TGuardedWholeFiles::SameFile(const std::string& left, const std::string& right) {
    return Files.SameFile(left, right);
}
