/*
 * Keeps logs in a map from name to content, in place of real files. A source reads from its own
 * copy of the content, and a replacement gathers its text privately until Commit puts it in the
 * map. Both refer back to the file system for its limits, so it must outlive them.
 */
#pragma once
#include "platform/KestleError.h"
#include "platform/LogFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

// Logs held in memory. Reads hand out at most PieceSize bytes at a time, so
// that line ends fall across piece boundaries; reads and writes can be made
// to fail once a given number of bytes has passed.
class TMemoryLogFileSystem : public ILogFileSystem {
public:
    static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

    std::map<std::string, std::string> Files;
    std::size_t PieceSize = Unlimited;
    std::size_t FailReadAfter = Unlimited;
    std::size_t FailWriteAfter = Unlimited;
    // Counts replacements begun, whether or not they are committed.
    int Replacements = 0;

    std::unique_ptr<ILogSource> OpenExisting(const std::string& fileName) override {
        const auto file = Files.find(fileName);
        // A null source tells the caller that there is no such log yet.
        if (file == Files.end())
            return nullptr;
        return std::make_unique<TSource>(file->second, *this);
    }

    std::unique_ptr<ILogReplacement> BeginReplacement(const std::string& fileName) override {
        ++Replacements;
        return std::make_unique<TReplacement>(fileName, *this);
    }

private:
    class TSource : public ILogSource {
    public:
        TSource(std::string content, TMemoryLogFileSystem& owner)
            : Content(std::move(content)), Owner(owner) {}
        std::size_t Read(char* buffer, std::size_t capacity) override {
            // Checked only between pieces: with a limit of 5 and pieces of 4, the reads at 0 and 4
            // succeed and the one at 8 throws.
            if (Position >= Owner.FailReadAfter)
                throw KestleError("read failed");
            const std::size_t count =
                std::min({capacity, Owner.PieceSize, Content.size() - Position});
            Content.copy(buffer, count, Position);
            Position += count;
            return count;
        }

    private:
        std::string Content;
        TMemoryLogFileSystem& Owner;
        std::size_t Position = 0;
    };

    class TReplacement : public ILogReplacement {
    public:
        TReplacement(std::string fileName, TMemoryLogFileSystem& owner)
            : FileName(std::move(fileName)), Owner(owner) {}
        void Write(const char* data, std::size_t size) override {
            // A write that would pass the limit adds nothing, while one that reaches it exactly
            // still succeeds.
            if (Content.size() + size > Owner.FailWriteAfter)
                throw KestleError("write failed");
            Content.append(data, size);
        }
        // Without this call the map keeps the earlier log.
        void Commit() override { Owner.Files[FileName] = Content; }

    private:
        std::string FileName;
        TMemoryLogFileSystem& Owner;
        std::string Content;
    };
};
