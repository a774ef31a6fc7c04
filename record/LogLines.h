#pragma once
#include "platform/LogReading.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest line the reader keeps whole; no line of a block comes near it.
constexpr std::size_t LongestLogLine = 16 * 1024;

// The lines of a log, each without its line end, streamed through a small
// buffer. CR LF, a lone CR and a lone LF each end a line.
class TLogLines {
public:
    explicit TLogLines(ILogSource& source);

    // The next line, valid until the next call; false at the end of the log.
    // A last line without a line end is a line all the same. A line longer
    // than any of a block keeps only its first bytes, so that a file without
    // line ends costs no memory.
    bool Next(std::string_view& line);

private:
    bool Refill();
    void Carry(const char* data, std::size_t size);

    ILogSource& Source;
    std::vector<char> Chunk;
    std::size_t Position = 0;
    std::size_t Filled = 0;
    // A CR ended the last line; an LF right after it belongs to the same end.
    bool SkipLineFeed = false;
    std::string Carried;
};
