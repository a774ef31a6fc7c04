#pragma once
#include "platform/BoundedFile.h"
#include "platform/KestleError.h"

#include <map>
#include <string>
#include <vector>

// Files held in memory, read whole; a name it does not hold fails as a
// missing file does.
class TMemoryBoundedFiles final : public IBoundedFiles {
public:
    std::map<std::string, std::string> Files;

    std::vector<unsigned char> ReadWhole(const std::string& fileName,
                                         std::size_t largest) override {
        const auto found = Files.find(fileName);
        if (found == Files.end())
            throw KestleError("Cannot read file \"" + fileName + "\": No such file or directory.");
        if (found->second.size() > largest)
            throw KestleError("Cannot read file \"" + fileName + "\": it is larger than " +
                              std::to_string(largest) + " bytes.");
        return {found->second.begin(), found->second.end()};
    }
};
