/*
 * Cuts the chunks read from a log source into lines. A line that lies within one chunk is returned
 * as a view into it, without a copy; one that runs over the end of a chunk is gathered in Carried.
 * Position, Filled and SkipLineFeed keep the place between calls.
 */
#include "record/LogLines.h"

#include <algorithm>

namespace {

// Large enough for few system calls, small enough to be nothing beside the
// logs it passes through.
constexpr std::size_t ReadChunkSize = 64 * 1024;

} // namespace

TLogLines::TLogLines(ILogSource& source) : Source(source), Chunk(ReadChunkSize) {}

bool TLogLines::Next(std::string_view& line) {
    Carried.clear();
    bool carrying = false;
    for (;;) {
        if (Position == Filled && !Refill()) {
            if (!carrying)
                return false;
            line = Carried;
            return true;
        }
        if (SkipLineFeed) {
            SkipLineFeed = false;
            // The LF may be the first byte of a new chunk, hence the flag and the check after the
            // refill. If it was the chunk's last byte, the loop refills before looking for a line.
            if (Chunk[Position] == '\n' && ++Position == Filled)
                continue;
        }
        const char* const begin = Chunk.data() + Position;
        const char* const end = Chunk.data() + Filled;
        const char* lineEnd = begin;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        const auto length = static_cast<std::size_t>(lineEnd - begin);
        if (lineEnd == end) {
            Carry(begin, length);
            carrying = true;
            Position = Filled;
            continue;
        }
        Position += length + 1;
        SkipLineFeed = *lineEnd == '\r';
        if (carrying) {
            Carry(begin, length);
            line = Carried;
        } else {
            line = std::string_view(begin, std::min(length, LongestLogLine));
        }
        return true;
    }
}

bool TLogLines::Refill() {
    Position = 0;
    Filled = Source.Read(Chunk.data(), Chunk.size());
    return Filled > 0;
}

void TLogLines::Carry(const char* data, std::size_t size) {
    // Bytes past the limit are dropped though the line is still read to its end: with 16000 bytes
    // carried, 384 more fit. The inner minimum keeps the subtraction from going below zero.
    Carried.append(data, std::min(size, LongestLogLine - std::min(LongestLogLine, Carried.size())));
}
