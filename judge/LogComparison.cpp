/*
 * Pools the figures of log blocks into a table with a row for each candidate and a column for each
 * machine, program version and placement. CompareLogFiles has the files read and passes the blocks
 * to the builder, which adds up line counts and tracks dates; only when all are in does Table take
 * medians, mark the fastest and test them against a runner-up. The ratios, the verdicts against a
 * reference column and the summary are drawn from the finished table.
 */
#include "judge/LogComparison.h"

#include "candidates/KestleUnit.h"
#include "platform/KestleError.h"
#include "record/LogStamps.h"
#include "record/ResultFiles.h"
#include "record/RunTexts.h"
#include "sysinfo/SystemTexts.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

// The median of figures given as how many lines gave each value.
std::optional<double> Median(const TMillisecondCounts& counts) {
    std::uint64_t total = 0;
    for (const auto& [value, count] : counts)
        total += count;
    if (total == 0)
        return std::nullopt;
    // The lower and upper middle of the sorted figures; equal for an odd total.
    const std::uint64_t lowerRank = (total - 1) / 2;
    // Ranks count from 0, and the walk below needs the values in ascending order. For 15 ms and 16
    // ms on two lines each the total is 4 and the ranks are 1 and 2: `lower` becomes 15, the walk
    // ends at 16, and the median is 15.5.
    const std::uint64_t upperRank = total / 2;
    std::optional<std::uint32_t> lower;
    std::uint64_t passed = 0;
    for (const auto& [value, count] : counts) {
        passed += count;
        if (!lower && passed > lowerRank)
            lower = value;
        if (passed > upperRank)
            return (static_cast<double>(*lower) + value) / 2;
    }
    return std::nullopt;
}

bool Before(const TCalendarDate& first, const TCalendarDate& second) {
    return std::tie(first.Year, first.Month, first.Day) <
           std::tie(second.Year, second.Month, second.Day);
}

// Candidates of this program first, in list order, then the others by name.
bool ListsBefore(const std::string& first, const std::string& second) {
    // An unknown name gets a place past every index, so it sorts after the known ones; two unknown
    // names share that place and fall back on their text.
    auto place = [](const std::string& name) {
        const auto known = std::find_if(CandidateTable.begin(), CandidateTable.end(),
                                        [&](const TCandidate& c) { return c.DisplayName == name; });
        return known == CandidateTable.end() ? CandidateCount : known->Index;
    };
    const int firstPlace = place(first);
    const int secondPlace = place(second);
    return firstPlace != secondPlace ? firstPlace < secondPlace : first < second;
}

TCountedSample LinesOf(const TComparisonCell& cell) {
    TCountedSample counted;
    for (const auto& [milliseconds, lines] : cell.Milliseconds)
        counted.emplace_back(milliseconds, lines);
    return counted;
}

// The fastest other implementation's lines against the fastest one's.
void JudgeFastest(TComparisonTable& table, std::size_t column) {
    // Relies on the marks of MarkFastest. Where several rows share the lowest median, the first of
    // them stands for the fastest.
    TComparisonColumn& info = table.Columns[column];
    std::optional<std::size_t> fastest, runnerUp;
    for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
        const TComparisonCell& cell = table.Cells[row][column];
        if (cell.Fastest && !fastest)
            fastest = row;
    }
    if (!fastest)
        return;
    const auto leader = ImplementationName(table.Candidates[*fastest]);
    // Other copies of the leader's implementation are passed over, so the runner-up is a rival
    // routine and not a sibling. A rival with the same lowest median qualifies, and rows with a
    // failure do not.
    for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
        const TComparisonCell& cell = table.Cells[row][column];
        if (!cell.MedianMilliseconds || cell.Failed != 0 ||
            ImplementationName(table.Candidates[row]) == leader)
            continue;
        if (!runnerUp ||
            *cell.MedianMilliseconds < *table.Cells[*runnerUp][column].MedianMilliseconds)
            runnerUp = row;
    }
    if (!runnerUp)
        return;
    info.RunnerUp = ImplementationName(table.Candidates[*runnerUp]);
    info.RunnerUpAgainstFastest = CompareSamples(LinesOf(table.Cells[*runnerUp][column]),
                                                 LinesOf(table.Cells[*fastest][column]));
}

// Two passes: the first finds the lowest median among cells without failures, the second marks
// every such cell that has it. With medians 15, 15 and 16 and a failure in the first, only the
// second is marked.
void MarkFastest(TComparisonTable& table, std::size_t column) {
    std::optional<double> lowest;
    for (const auto& row : table.Cells) {
        const TComparisonCell& cell = row[column];
        if (cell.MedianMilliseconds && cell.Failed == 0 &&
            (!lowest || *cell.MedianMilliseconds < *lowest))
            lowest = cell.MedianMilliseconds;
    }
    if (!lowest)
        return;
    auto& fastest = table.Columns[column].FastestImplementations;
    for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
        TComparisonCell& cell = table.Cells[row][column];
        // Exact comparison works because `lowest` is a copy of one of these medians; a cell
        // without a median is unequal to it.
        if (cell.Failed != 0 || cell.MedianMilliseconds != lowest)
            continue;
        cell.Fastest = true;
        const std::string implementation(ImplementationName(table.Candidates[row]));
        if (std::find(fastest.begin(), fastest.end(), implementation) == fastest.end())
            fastest.push_back(implementation);
    }
}

std::string IsoDate(const TCalendarDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
    return text;
}

std::string Counted(std::uint64_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

} // namespace

// A candidate's median in one column as a multiple of its median in another: 30 ms against 20 ms
// gives 1.5. There is no ratio when either median is missing or the reference is 0; an index out
// of range throws.
std::optional<double> RelativeMilliseconds(const TComparisonTable& table, std::size_t row,
                                           std::size_t column, std::size_t referenceColumn) {
    const auto& cells = table.Cells.at(row);
    const auto& value = cells.at(column).MedianMilliseconds;
    const auto& reference = cells.at(referenceColumn).MedianMilliseconds;
    if (!value || !reference || *reference == 0)
        return std::nullopt;
    return *value / *reference;
}

// Compares each candidate with itself in the reference column, so that column's own cells and
// cells without lines on either side stay empty. Cells with failures are compared all the same.
TCellVerdicts CellVerdicts(const TComparisonTable& table, std::size_t referenceColumn) {
    TCellVerdicts verdicts{referenceColumn, {}};
    std::vector<TComparison*> family;
    verdicts.Cells.resize(table.Cells.size());
    for (std::size_t row = 0; row < table.Cells.size(); ++row) {
        const auto& cells = table.Cells[row];
        verdicts.Cells[row].resize(cells.size());
        const TCountedSample reference = LinesOf(cells.at(referenceColumn));
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const TCountedSample lines = LinesOf(cells[column]);
            if (column != referenceColumn && !lines.empty() && !reference.empty())
                verdicts.Cells[row][column] = CompareSamples(lines, reference);
        }
    }
    // All rows have their final size by now, so the pointers stay good. The family is as large as
    // the number of comparisons made.
    for (auto& row : verdicts.Cells)
        for (auto& cell : row)
            if (cell)
                family.push_back(&*cell);
    JudgeFamily(family, static_cast<int>(family.size()));
    return verdicts;
}

// A block joins the column with its machine, version and placement, or opens one. The clock is
// split off the processor text first, so blocks of one machine at different clocks share a column
// and widen its clock range. Build settings are not part of the key either; they only bear on
// whether the column counts as this build's.
void TComparisonBuilder::AddBlock(const TLogBlock& block,
                                  std::optional<TBlockPlacement> placement) {
    const TLogBlockHeader& header = block.Header;
    const TMachineClock machine = SplitCpuClock(header.CpuDescription);
    auto column = std::find_if(Columns.begin(), Columns.end(), [&](const TColumnFigures& c) {
        return c.Column.Machine == machine.Machine && c.Column.Version == header.ProgramVersion &&
               c.Column.Placement == placement;
    });
    const std::string date = StampDate(header.Stamp);
    const auto calendar = ReadBlockDate(header, LocalForm);
    if (column == Columns.end()) {
        TColumnFigures added;
        added.Column.Machine = machine.Machine;
        added.Column.Features = header.CpuFeatures;
        added.Column.Version = header.ProgramVersion;
        added.Column.Placement = placement;
        added.Column.FirstDate = date;
        added.DatesRead = calendar.has_value();
        added.OfThisBuild = true;
        added.Earliest = added.Latest = calendar.value_or(TCalendarDate{});
        Columns.push_back(std::move(added));
        column = Columns.end() - 1;
    }
    TComparisonColumn& info = column->Column;
    // Once false it stays false: a single block of another build, or having no build to compare
    // with, settles it for the column.
    column->OfThisBuild = column->OfThisBuild && ThisBuild &&
                          header.ProgramVersion == ThisBuild->ProgramVersion &&
                          header.BuildSettings == ThisBuild->BuildSettings;
    // Set anew with each block, so a later block of another build takes the offset away again.
    // `ThisBuild` is dereferenced only where the statement above found it present.
    info.AsLinkedLineOffset = column->OfThisBuild && placement == TBlockPlacement::bpAsLinked
                                  ? std::optional(ThisBuild->AsLinkedLineOffset)
                                  : std::nullopt;
    column->DatesRead = column->DatesRead && calendar;
    // After one unreadable date the column goes by the order of arrival: the last block added
    // gives the last date. Otherwise dates arriving as the 3rd, 1st and 2nd of a month leave the
    // 1st as first and the 3rd as last.
    if (!column->DatesRead) {
        info.LastDate = date;
    } else if (Before(*calendar, column->Earliest)) {
        column->Earliest = *calendar;
        info.FirstDate = date;
    } else if (!Before(*calendar, column->Latest)) {
        column->Latest = *calendar;
        info.LastDate = date;
    }
    ++info.Blocks;
    if (machine.ClockMHz) {
        info.LowestClockMHz =
            std::min(info.LowestClockMHz.value_or(*machine.ClockMHz), *machine.ClockMHz);
        info.HighestClockMHz =
            std::max(info.HighestClockMHz.value_or(*machine.ClockMHz), *machine.ClockMHz);
    }
    for (const auto& [name, figures] : block.Candidates) {
        // Leaves no cell behind, so a candidate with nothing recorded does not get a row.
        if (figures.Empty())
            continue;
        auto cell = column->Cells.find(std::string_view(name));
        if (cell == column->Cells.end())
            cell = column->Cells.emplace(name, TCellFigures{}).first;
        TCellFigures& target = cell->second;
        // Line counts are added up, so the median later covers all lines and is not a median of
        // block medians.
        for (const auto& [milliseconds, lines] : figures.Milliseconds)
            AddMilliseconds(target.Milliseconds, milliseconds, lines);
        // A block that brought only passes or failures is not counted among those behind the
        // timing.
        if (!figures.Milliseconds.empty())
            ++target.Blocks;
        target.Passed += figures.Passed;
        target.Failed += figures.Failed;
        target.Residues |= figures.Residues;
    }
}

TComparisonTable TComparisonBuilder::Table() const {
    TComparisonTable table;
    for (const TColumnFigures& column : Columns)
        for (const auto& [name, figures] : column.Cells)
            if (std::find(table.Candidates.begin(), table.Candidates.end(), name) ==
                table.Candidates.end())
                table.Candidates.push_back(name);
    std::sort(table.Candidates.begin(), table.Candidates.end(), ListsBefore);

    table.Cells.assign(table.Candidates.size(), std::vector<TComparisonCell>(Columns.size()));
    for (std::size_t columnIndex = 0; columnIndex < Columns.size(); ++columnIndex) {
        const TColumnFigures& column = Columns[columnIndex];
        table.Columns.push_back(column.Column);
        // Logs written under other locales write the same date differently.
        if (column.DatesRead) {
            table.Columns.back().FirstDate = IsoDate(column.Earliest);
            table.Columns.back().LastDate = IsoDate(column.Latest);
        }
        for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
            const auto figures = column.Cells.find(table.Candidates[row]);
            if (figures == column.Cells.end())
                continue;
            TComparisonCell& cell = table.Cells[row][columnIndex];
            cell.MedianMilliseconds = Median(figures->second.Milliseconds);
            cell.Milliseconds = figures->second.Milliseconds;
            cell.Blocks = figures->second.Blocks;
            cell.Passed = figures->second.Passed;
            cell.Failed = figures->second.Failed;
            cell.Residues = figures->second.Residues;
        }
        // Needs every median of the column in place, and the next call needs its marks.
        MarkFastest(table, columnIndex);
        JudgeFastest(table, columnIndex);
    }
    return table;
}

TThisBuild ThisBuildOf(const ISystemTexts& system) {
    return {system.ProgramVersionText(), system.BuildSettingsText(),
            LineOffsetOfBlock(CandidateBlock())};
}

// The reader fills in the counts and the unreadable files while the callback feeds the builder, so
// the table can be built only afterwards. Without `thisBuild` no column is taken as this build's.
TLogComparison CompareLogFiles(const std::vector<std::string>& fileNames, ILogReading& reading,
                               const TLocalStampForm& localForm,
                               const std::optional<TThisBuild>& thisBuild) {
    TLogComparison comparison;
    TComparisonBuilder builder(localForm, thisBuild);
    ReadResultFiles(fileNames, reading, comparison,
                    [&](const TLogBlock& block, std::optional<TBlockPlacement> placement) {
                        builder.AddBlock(block, placement);
                    });
    comparison.Table = builder.Table();
    return comparison;
}

// Words the counts as one line, such as "2 logs read: 12 blocks; skipped: 1 truncated block; 1 log
// unreadable." Skipped, unreadable and refused parts with a count of 0 are left out.
std::string ComparisonSummary(const TLogComparison& comparison) {
    const TLogReadCounts& counts = comparison.Counts;
    const std::string logs = Counted(comparison.LogsRead, "log", "logs");
    const std::string documents =
        Counted(comparison.DocumentsRead, "batch document", "batch documents");
    std::string text = comparison.DocumentsRead == 0 ? logs
                       : comparison.LogsRead == 0    ? documents
                                                     : logs + " and " + documents;
    text += " read: " + Counted(counts.Blocks, "block", "blocks");
    std::vector<std::string> skipped;
    if (comparison.RepeatedBlocks)
        skipped.push_back(
            Counted(comparison.RepeatedBlocks, "block already read", "blocks already read"));
    if (counts.TruncatedBlocks)
        skipped.push_back(Counted(counts.TruncatedBlocks, "truncated block", "truncated blocks"));
    if (counts.OtherVersionBlocks)
        skipped.push_back(Counted(counts.OtherVersionBlocks, "block of another version",
                                  "blocks of another version"));
    if (counts.LinesOutsideBlocks)
        skipped.push_back(
            Counted(counts.LinesOutsideBlocks, "line outside blocks", "lines outside blocks"));
    if (counts.UnknownLines)
        skipped.push_back(Counted(counts.UnknownLines, "unknown line", "unknown lines"));
    for (std::size_t i = 0; i < skipped.size(); ++i)
        text += (i == 0 ? "; skipped: " : ", ") + skipped[i];
    // Refused documents are part of the unreadable files, so the subtraction below cannot go under
    // 0.
    const auto refused = static_cast<std::uint64_t>(
        std::count_if(comparison.Unreadable.begin(), comparison.Unreadable.end(),
                      [](const TUnreadableLog& file) { return file.RefusedDocument; }));
    const std::uint64_t unreadable = comparison.Unreadable.size() - refused;
    if (unreadable)
        text += "; " + Counted(unreadable, "log", "logs") + " unreadable";
    if (refused)
        text += "; " + Counted(refused, "batch document", "batch documents") + " refused";
    text += ".";
    // Columns apart that measured the same copies at the same addresses.
    const auto& columns = comparison.Table.Columns;
    // The first match ends the search, so the remark appears at most once. Versions must agree,
    // but machines need not: it is about addresses, not speed.
    for (const TComparisonColumn& linked : columns)
        if (linked.AsLinkedLineOffset &&
            std::any_of(columns.begin(), columns.end(), [&](const TComparisonColumn& other) {
                return other.Version == linked.Version && other.Placement &&
                       LineOffsetOf(*other.Placement) == linked.AsLinkedLineOffset;
            })) {
            const std::string offset = std::to_string(*linked.AsLinkedLineOffset);
            return text + " On this build the block as linked lies at line offset " + offset +
                   ": as linked and line offset " + offset + " place every copy alike.";
        }
    return text;
}
