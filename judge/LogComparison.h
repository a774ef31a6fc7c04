#pragma once
#include "judge/Statistics.h"
#include "judge/Verdict.h"
#include "platform/Clock.h"
#include "platform/LogReading.h"
#include "record/LogReader.h"
#include "record/LogStamps.h"
#include "record/ResultFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class ISystemTexts;

// The logs of many runs and machines as one table: a row per candidate, a
// column per machine, program version and placement of the candidate block.

// This program's build, as its blocks' headers name it, and the line offset
// at which its candidate block lies as linked.
struct TThisBuild {
    std::string ProgramVersion;
    std::string BuildSettings;
    unsigned AsLinkedLineOffset = 0;
};
TThisBuild ThisBuildOf(const ISystemTexts& system);

struct TComparisonColumn {
    // The CPU description without the clock, which differs from run to run.
    std::string Machine;
    std::string Features;
    std::string Version;
    // None where the log's file name does not tell it: such blocks are kept
    // apart from those of a known placement.
    std::optional<TBlockPlacement> Placement;
    // As linked, where every block of the column is of this program's build:
    // the line offset its block lay at; none where another build may have
    // put it elsewhere.
    std::optional<unsigned> AsLinkedLineOffset;
    // The dates of the column's earliest and latest block as year-month-day;
    // as written and in the order read where a date's form does not tell the
    // calendar date.
    std::string FirstDate;
    std::string LastDate;
    std::optional<double> LowestClockMHz;
    std::optional<double> HighestClockMHz;
    std::uint64_t Blocks = 0;
    // The implementations whose copy has the column's lowest median among
    // the candidates that no validation failed; more than one on a tie.
    std::vector<std::string> FastestImplementations;
    // The fastest other implementation, and its lines against the fastest
    // one's: whether the runs tell the fastest; none where no other has lines.
    std::string RunnerUp;
    std::optional<TComparison> RunnerUpAgainstFastest;
};

struct TComparisonCell {
    // Over the benchmark lines of the column's blocks.
    std::optional<double> MedianMilliseconds;
    // The lines' figures, each with how many lines gave it.
    TMillisecondCounts Milliseconds;
    // Benchmark blocks that hold lines of the candidate.
    std::uint64_t Blocks = 0;
    std::uint64_t Passed = 0;
    std::uint64_t Failed = 0;
    // Bit r set: the candidate lay at residue r modulo 16.
    std::uint16_t Residues = 0;
    // Its median is the column's lowest.
    bool Fastest = false;
};

struct TComparisonTable {
    // The candidates of this program in list order, then any others by name.
    std::vector<std::string> Candidates;
    std::vector<TComparisonColumn> Columns;
    // Cells[row][column].
    std::vector<std::vector<TComparisonCell>> Cells;
};

// A cell's median over the same candidate's in the reference column.
std::optional<double> RelativeMilliseconds(const TComparisonTable& table, std::size_t row,
                                           std::size_t column, std::size_t referenceColumn);

// Every candidate's benchmark lines in each column against its lines in the
// reference column, by their milliseconds, judged as one family: how many
// times the reference's milliseconds the column's take, with its verdict.
struct TCellVerdicts {
    std::size_t ReferenceColumn = 0;
    // Cells[row][column]: none where either cell has no benchmark lines, and
    // in the reference column.
    std::vector<std::vector<std::optional<TComparison>>> Cells;
};
TCellVerdicts CellVerdicts(const TComparisonTable& table, std::size_t referenceColumn);

// Gathers blocks into the table. It keeps, per cell, how many lines gave
// each millisecond figure, so that its memory follows the table, not the
// number of blocks read.
class TComparisonBuilder {
public:
    // Stamps of the local form are dated in its order; the blocks as linked
    // of `thisBuild`, where given, are known to have lain at its offset.
    explicit TComparisonBuilder(TLocalStampForm localForm,
                                std::optional<TThisBuild> thisBuild = std::nullopt)
        : LocalForm(std::move(localForm)), ThisBuild(std::move(thisBuild)) {}
    void AddBlock(const TLogBlock& block, std::optional<TBlockPlacement> placement);
    TComparisonTable Table() const;

private:
    struct TCellFigures {
        TMillisecondCounts Milliseconds;
        std::uint64_t Blocks = 0;
        std::uint64_t Passed = 0;
        std::uint64_t Failed = 0;
        std::uint16_t Residues = 0;
    };
    struct TColumnFigures {
        TComparisonColumn Column;
        // While every date of the column could be read as a calendar date.
        bool DatesRead = true;
        // While every block of the column is of this build.
        bool OfThisBuild = true;
        TCalendarDate Earliest{};
        TCalendarDate Latest{};
        std::unordered_map<std::string, TCellFigures, TNameHash, std::equal_to<>> Cells;
    };

    TLocalStampForm LocalForm;
    std::optional<TThisBuild> ThisBuild;
    std::vector<TColumnFigures> Columns;
};

// What was read of the files, and the table of what they hold.
struct TLogComparison : TResultFilesRead {
    TComparisonTable Table;
};

// Reads the logs and batch documents in the order given, each log's
// placement from its file name and each document's from its content, each
// run once; a file that cannot be read, or stops being readable, is named in
// Unreadable with the blocks before the failure kept. Stamps of `localForm`,
// the user's locale, are dated in its order; columns as linked of
// `thisBuild` carry its offset.
TLogComparison CompareLogFiles(const std::vector<std::string>& fileNames, ILogReading& reading,
                               const TLocalStampForm& localForm,
                               const std::optional<TThisBuild>& thisBuild = std::nullopt);

// One line on what was read and what was passed over, e.g. "2 logs read:
// 5 blocks; skipped: 1 truncated block, 3 lines outside blocks.", and where
// a column as linked and one at a line offset place the block alike, that."
std::string ComparisonSummary(const TLogComparison& comparison);
