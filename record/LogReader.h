#pragma once
#include "candidates/CandidatePlacement.h"
#include "platform/LogReading.h"
#include "record/LogHeader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Reading the result logs back: the blocks that batch runs appended, on this
// machine or on others, by this version or by earlier ones.

// Milliseconds of benchmark lines and how many lines gave each, in
// ascending order of the milliseconds: few distinct figures, whatever the
// number of lines.
using TMillisecondCounts = std::vector<std::pair<std::uint32_t, std::uint64_t>>;
void AddMilliseconds(TMillisecondCounts& counts, std::uint32_t milliseconds, std::uint64_t lines);

// The lines of one candidate in one block.
struct TBlockFigures {
    TMillisecondCounts Milliseconds;
    // Bit r set: a benchmark or alignment-check line gave the residue r.
    std::uint16_t Residues = 0;
    std::uint32_t Passed = 0;
    std::uint32_t Failed = 0;

    bool Empty() const {
        return Milliseconds.empty() && Residues == 0 && Passed == 0 && Failed == 0;
    }
};

struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};

// A whole block: its header and, per candidate name, what its lines say;
// names whose figures are empty had lines only in earlier blocks.
// Milliseconds count only in benchmark blocks and outcomes only in
// validation blocks: a validation block may hold the report's benchmark
// lines, which the benchmark log already has.
struct TLogBlock {
    TLogBlockHeader Header;
    std::unordered_map<std::string, TBlockFigures, TNameHash, std::equal_to<>> Candidates;
};

// What was read and what was passed over. Each line that is not part of a
// whole block counts once: the lines of a truncated block or of a block of
// another version count with that block.
struct TLogReadCounts {
    std::uint64_t Blocks = 0;
    // Without the empty line that closes a block, as a killed writer leaves it.
    std::uint64_t TruncatedBlocks = 0;
    // Written by a program whose log format this reader does not know.
    std::uint64_t OtherVersionBlocks = 0;
    std::uint64_t LinesOutsideBlocks = 0;
    std::uint64_t UnknownLines = 0;
};

// Where the candidate block lay for the blocks of a log, as the log's file
// name (with or without its folder) tells; none for a name this program
// does not give its logs.
std::optional<TBlockPlacement> LogPlacement(std::string_view fileName);

// The newest major version whose logs this reader knows.
constexpr int KnownLogMajorVersion = 1;

// Streams a log through a small buffer and hands each whole block to
// `onBlock`, oldest first. CR LF, a lone CR and a lone LF each end a line.
// Nothing in the content is fatal; a failing read raises KestleError after
// the blocks before it have been handed on.
void ReadLogBlocks(ILogSource& source, TLogReadCounts& counts,
                   const std::function<void(const TLogBlock&)>& onBlock);
