#pragma once
#include "platform/KestleError.h"
#include "platform/WholeFile.h"

#include <map>
#include <string>

// Whole files held in memory; a name can be made unusable, so that its check
// and its writes fail.
class TMemoryWholeFiles : public IWholeFiles {
public:
    std::map<std::string, std::string> Files;
    // The name that cannot be written, and the message with which it fails.
    std::string UnusableName;
    std::string Unusable;

    void CheckReplaceable(const std::string& fileName) override { ThrowIfUnusable(fileName); }

    void Replace(const std::string& fileName, std::string_view content) override {
        ThrowIfUnusable(fileName);
        Files[fileName] = content;
    }

    bool SameFile(const std::string& left, const std::string& right) override {
        return left == right;
    }

private:
    void ThrowIfUnusable(const std::string& fileName) const {
        if (fileName == UnusableName)
            throw KestleError(Unusable);
    }
};
