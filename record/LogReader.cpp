/*
 * Reads a log as a stream of lines and hands each complete block of a known version to a callback.
 * ReadLogBlocks feeds the lines of TLogLines to TBlockSplitter, whose state decides whether a line
 * opens, fills or ends a block; AddReportLine books report lines under their candidate's name. A
 * single TLogBlock is reused for all blocks. The counts are added to what the caller passes in, so
 * the totals of several logs can be summed.
 */
#include "record/LogReader.h"

#include "record/LogLines.h"
#include "record/RunTexts.h"
#include "sysinfo/ResultNames.h"

#include <algorithm>
#include <charconv>

namespace {

// Takes exactly three numbers parted by points: "2.1.0" gives 2, while "2.1" and "2.1.0b" give
// nothing.
std::optional<int> MajorVersion(std::string_view version) {
    int parts[3] = {};
    const char* position = version.data();
    const char* const end = version.data() + version.size();
    for (int part = 0; part < 3; ++part) {
        if (part > 0 && (position == end || *position++ != '.'))
            return std::nullopt;
        const auto [next, error] = std::from_chars(position, end, parts[part]);
        if (error != std::errc() || next == position)
            return std::nullopt;
        position = next;
    }
    if (position != end)
        return std::nullopt;
    return parts[0];
}

TBlockFigures& FiguresOf(std::string_view name, TLogBlock& block) {
    // Looked up by the view first, so that a string is made only for a name not met before.
    const auto found = block.Candidates.find(name);
    if (found != block.Candidates.end())
        return found->second;
    return block.Candidates.emplace(std::string(name), TBlockFigures{}).first->second;
}

// Adds one report line to its block; false when it is none of the lines
// that benchmarks, validations and alignment checks write.
bool AddReportLine(std::string_view line, TLogBlock& block) {
    const auto read = ReadReportLine(line);
    if (!read)
        return false;
    TBlockFigures& figures = FiguresOf(read->Name, block);
    const bool inBenchmarkBlock = block.Header.RunKind == TRunKind::rkBenchmark;
    if (read->Kind == TReportLineKind::rlValidation) {
        // In a benchmark block a validation line is still a known line, but its outcome is not
        // counted.
        if (!inBenchmarkBlock)
            ++(read->Passed ? figures.Passed : figures.Failed);
        return true;
    }
    // One bit for each residue seen, so repeats change nothing: residues 0 and 4 together give 17.
    figures.Residues |= static_cast<std::uint16_t>(1u << read->Residue);
    // A benchmark line in a validation block adds its residue but no time.
    if (read->Kind == TReportLineKind::rlBenchmark && inBenchmarkBlock)
        AddMilliseconds(figures.Milliseconds, read->Milliseconds, 1);
    return true;
}

// Follows the log line by line: outside a block, after a first header line,
// inside a block.
class TBlockSplitter {
public:
    TBlockSplitter(TLogReadCounts& counts, const std::function<void(const TLogBlock&)>& onBlock)
        : Counts(counts), OnBlock(onBlock) {}

    void Add(std::string_view line) {
        switch (State) {
        case TState::Outside:
            if (auto header = HeaderLine1(line))
                StartBlock(std::move(*header));
            else if (!line.empty())
                ++Counts.LinesOutsideBlocks;
            break;
        case TState::AfterHeader1:
            if (ReadLogHeaderLine2(line, Block.Header)) {
                State = TState::Inside;
                KnownVersion = IsKnownVersion(Block.Header.ProgramVersion);
                break;
            }
            // The first header line turns out to stand alone and is counted as outside. The
            // current line is then judged afresh, as it may itself be a first header line; the
            // state must change before the call, or it would come back here without end.
            ++Counts.LinesOutsideBlocks;
            State = TState::Outside;
            Add(line);
            break;
        case TState::Inside:
            // Only an empty line completes a block.
            if (line.empty()) {
                EndBlock();
            } else if (auto header = HeaderLine1(line)) {
                // A new header before the empty line means the old block was cut short. It must be
                // dropped first, since StartBlock sets the state that DropBlock would otherwise
                // overwrite.
                DropBlock();
                StartBlock(std::move(*header));
            } else if (KnownVersion && !AddReportLine(line, Block)) {
                ++UnknownLines;
            }
            break;
        }
    }

    // What is left at the end of the log was cut short.
    void Finish() {
        if (State == TState::Inside)
            DropBlock();
        else if (State == TState::AfterHeader1)
            ++Counts.LinesOutsideBlocks;
        State = TState::Outside;
    }

private:
    enum class TState { Outside, AfterHeader1, Inside };

    static std::optional<TLogBlockHeader> HeaderLine1(std::string_view line) {
        // Most lines are report lines; they are told apart by their first byte.
        if (line.empty() || line.front() != '[')
            return std::nullopt;
        return ReadLogHeaderLine1(line);
    }

    static bool IsKnownVersion(std::string_view version) {
        const auto major = MajorVersion(version);
        return major && *major <= KnownLogMajorVersion;
    }

    // The names stay from block to block, and their figures keep their
    // room, so that a log of many blocks costs few allocations.
    void StartBlock(TLogBlockHeader header) {
        Block.Header = std::move(header);
        // A name from an earlier block therefore stays in the map with zero figures even when the
        // new block does not mention it, and the callback sees it so.
        for (auto& [name, figures] : Block.Candidates) {
            figures.Milliseconds.clear();
            figures.Residues = 0;
            figures.Passed = figures.Failed = 0;
        }
        UnknownLines = 0;
        State = TState::AfterHeader1;
    }

    void EndBlock() {
        State = TState::Outside;
        if (!KnownVersion) {
            ++Counts.OtherVersionBlocks;
            return;
        }
        ++Counts.Blocks;
        // Added only here, so the unknown lines of a dropped block do not appear in the totals.
        Counts.UnknownLines += UnknownLines;
        // The next block overwrites this one, so the callback must copy what it wants to keep.
        OnBlock(Block);
    }

    void DropBlock() {
        ++(KnownVersion ? Counts.TruncatedBlocks : Counts.OtherVersionBlocks);
        State = TState::Outside;
    }

    TLogReadCounts& Counts;
    const std::function<void(const TLogBlock&)>& OnBlock;
    TState State = TState::Outside;
    TLogBlock Block;
    bool KnownVersion = false;
    std::uint64_t UnknownLines = 0;
};

} // namespace

void AddMilliseconds(TMillisecondCounts& counts, std::uint32_t milliseconds, std::uint64_t lines) {
    // The counts stay sorted by milliseconds with one entry for each value. With 100 and 120
    // present, 110 is inserted between them, while a second 120 only raises that entry's line
    // count.
    const auto place = std::lower_bound(
        counts.begin(), counts.end(), milliseconds,
        [](const auto& count, std::uint32_t value) { return count.first < value; });
    if (place != counts.end() && place->first == milliseconds)
        place->second += lines;
    else
        counts.insert(place, {milliseconds, lines});
}

std::optional<TBlockPlacement> LogPlacement(std::string_view fileName) {
    const auto slash = fileName.rfind('/');
    const auto name =
        ReadLogFileName(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
    if (!name)
        return std::nullopt;
    // A log name that carries no line offset stands for the placement as linked; a name that is no
    // log's has already given nothing.
    return name->LineOffset ? PlacementAtLineOffset(*name->LineOffset)
                            : TBlockPlacement::bpAsLinked;
}

void ReadLogBlocks(ILogSource& source, TLogReadCounts& counts,
                   const std::function<void(const TLogBlock&)>& onBlock) {
    TLogLines lines(source);
    TBlockSplitter splitter(counts, onBlock);
    std::string_view line;
    while (lines.Next(line))
        splitter.Add(line);
    // Needed after the last line, or a block still open at the end of the log would be missing
    // from the counts.
    splitter.Finish();
}
