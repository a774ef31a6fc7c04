#pragma once
#include "platform/KestleError.h"
#include "platform/LogFile.h"

#include <map>
#include <string>

// Logs held in memory. Appends can be made to fail as the system's would,
// leaving the log as it was.
class TMemoryLogFileSystem : public ILogFileSystem {
public:
    std::map<std::string, std::string> Files;
    bool FailAppends = false;
    int Appends = 0;

    void AppendBlock(const std::string& fileName, std::string_view block) override {
        ++Appends;
        if (FailAppends)
            throw KestleError("Cannot write the log file \"" + fileName +
                              "\": No space left on device.");
        Files[fileName].append(block);
    }

    void Remove(const std::string& fileName) override { Files.erase(fileName); }
};
