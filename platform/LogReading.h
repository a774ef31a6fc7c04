#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// A log read in pieces, so that a log of any size passes through a small
// buffer.
class ILogSource {
public:
    virtual ~ILogSource() = default;
    // Fills at most `capacity` bytes and returns how many; 0 at the end.
    // Raises KestleError naming the file when reading fails.
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
};

// A log already held in memory, such as one composed from a batch document.
class TTextLogSource final : public ILogSource {
public:
    explicit TTextLogSource(std::string_view text) : Text(text) {}
    std::size_t Read(char* buffer, std::size_t capacity) override {
        const std::size_t count = Text.copy(buffer, capacity);
        Text.remove_prefix(count);
        return count;
    }

private:
    std::string_view Text;
};

// Opens logs for reading only: nothing that reads logs back can change them.
class ILogReading {
public:
    virtual ~ILogReading() = default;
    // Raises KestleError naming the file when it is missing, is no regular
    // file or cannot be opened.
    virtual std::unique_ptr<ILogSource> Open(const std::string& fileName) = 0;
};
