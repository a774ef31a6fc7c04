#pragma once
#include "platform/KestleError.h"
#include "platform/LogReading.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>

// Logs held in memory. Reads hand out at most PieceSize bytes at a time, so
// that line ends fall across piece boundaries; reading fails once
// FailReadAfter bytes of a log have passed.
class TMemoryLogReading : public ILogReading {
public:
    static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

    std::map<std::string, std::string> Files;
    std::size_t PieceSize = Unlimited;
    std::size_t FailReadAfter = Unlimited;

    std::unique_ptr<ILogSource> Open(const std::string& fileName) override {
        const auto file = Files.find(fileName);
        if (file == Files.end())
            throw KestleError("Cannot read the log file \"" + fileName +
                              "\": No such file or directory.");
        return std::make_unique<TSource>(file->second, *this);
    }

private:
    class TSource : public ILogSource {
    public:
        TSource(const std::string& content, const TMemoryLogReading& owner)
            : Content(content), Owner(owner) {}
        std::size_t Read(char* buffer, std::size_t capacity) override {
            if (Position >= Owner.FailReadAfter)
                throw KestleError("read failed");
            const std::size_t count =
                std::min({capacity, Owner.PieceSize, Content.size() - Position});
            Content.copy(buffer, count, Position);
            Position += count;
            return count;
        }

    private:
        const std::string& Content;
        const TMemoryLogReading& Owner;
        std::size_t Position = 0;
    };
};
