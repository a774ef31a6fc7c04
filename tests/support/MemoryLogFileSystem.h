#pragma once
#include "platform/KestleError.h"
#include "platform/LogFile.h"

#include <map>
#include <string>

// Logs held in memory. A log can be made unusable from the start, or its
// appends made to fail as on a disk that filled meanwhile; either leaves the
// log as it was.
class TMemoryLogFileSystem : public ILogFileSystem {
public:
    std::map<std::string, std::string> Files;
    // When not empty, the message with which both the check and the append fail.
    std::string Unusable;
    bool FailAppends = false;
    int Checks = 0;
    int Appends = 0;

    void AppendBlock(const std::string& fileName, std::string_view block) override {
        ++Appends;
        if (!Unusable.empty())
            throw KestleError(Unusable);
        if (FailAppends)
            throw KestleError("Cannot write the log file \"" + fileName +
                              "\": No space left on device.");
        Files[fileName].append(block);
    }

    void Remove(const std::string& fileName) override { Files.erase(fileName); }

    void CheckAppendable(const std::string&) override {
        ++Checks;
        if (!Unusable.empty())
            throw KestleError(Unusable);
    }
};
