#pragma once
#include "platform/LogReading.h"
#include "platform/WholeFile.h"

#include <string>
#include <string_view>

// The whole files of every write of the program, a batch's or a duel's
// document, a saved report or an export, none of which may replace a log:
// a log is known by the names this program gives its logs, of any version,
// placement or kind, and by content, a block of a log of this program.
class TGuardedWholeFiles final : public IWholeFiles {
public:
    TGuardedWholeFiles(IWholeFiles& files, ILogReading& reading) : Files(files), Reading(reading) {}

    void CheckReplaceable(const std::string& fileName) override;
    void Replace(const std::string& fileName, std::string_view content) override;
    bool SameFile(const std::string& left, const std::string& right) override;

private:
    // Raises TRefusedRequest where `fileName` is a log.
    void RefuseLog(const std::string& fileName);

    IWholeFiles& Files;
    ILogReading& Reading;
};
