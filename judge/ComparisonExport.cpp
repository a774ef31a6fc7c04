/*
 * Turns a finished comparison table into text: column titles and short names, single cells,
 * verdicts, and whole exports in Markdown and CSV. Small functions each word one thing, and the
 * Markdown export builds its rows from them, escaping their results before it adds markup of its
 * own. With a reference column, both exports first compute the verdicts for the whole table and
 * then look them up cell by cell. Nothing here changes the table or keeps state between calls, and
 * a missing ratio or verdict becomes an empty text.
 */
#include "judge/ComparisonExport.h"

#include "record/ExportTexts.h"
#include "record/Utf8Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Whole numbers without decimals, others with as many as `decimals`.
std::string Number(double value, int decimals,
                   std::string_view decimalSeparator = ExportDecimalSeparator) {
    // Only a value without a fraction survives the round trip through an integer: with one decimal
    // asked for, 853.0 is written as 853 and 853.5 as 853.5.
    const bool whole = value == static_cast<double>(static_cast<long long>(value));
    return FixedText(value, whole ? 0 : decimals, decimalSeparator);
}

// The parts of a processor description: its name, the parts of the
// identification in brackets after it, and the parts after those.
std::vector<std::string> DescriptionParts(std::string_view machine) {
    // Entry 0 is the name and exists even for an empty description, so ColumnShortNames reads it
    // unchecked. "X (family 6, model 1), 4 CPU cores" gives X, family 6, model 1 and 4 CPU cores.
    // The order matters: earlier parts are tried first when machines are told apart.
    std::vector<std::string> parts;
    auto addParts = [&](std::string_view text) {
        while (!text.empty()) {
            // Without a further comma, substr takes the whole remainder, and the empty view set
            // after it ends the loop.
            const auto comma = text.find(", ");
            parts.emplace_back(text.substr(0, comma));
            text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 2);
        }
    };
    // Brand strings may hold brackets of their own: the identification is the last.
    const auto open = machine.rfind(" (");
    const auto close = open == std::string_view::npos ? open : machine.find(')', open);
    // Either no bracket opens or the last one is not closed: the text up to the first comma is
    // then the name, and the remainder is split in the same way.
    if (close == std::string_view::npos) {
        const auto comma = machine.find(", ");
        parts.emplace_back(machine.substr(0, comma));
        if (comma != std::string_view::npos)
            addParts(machine.substr(comma + 2));
        return parts;
    }
    parts.emplace_back(machine.substr(0, open));
    addParts(machine.substr(open + 2, close - open - 2));
    auto rest = machine.substr(close + 1);
    if (rest.substr(0, 2) == ", ")
        rest.remove_prefix(2);
    addParts(rest);
    return parts;
}

// What a part tells the value of: its words without digits ("family" of
// "family 0AF", "CPU cores" of "15 CPU cores").
std::string PartKey(const std::string& part) {
    std::string key;
    std::size_t at = 0;
    while (at < part.size()) {
        // The last word has no blank after it, so the end of the part stands in; the position then
        // moves past the end and the loop stops.
        const auto blank = std::min(part.find(' ', at), part.size());
        const auto word = std::string_view(part).substr(at, blank - at);
        // One digit anywhere drops the whole word, so "0AF" goes as a unit. A part made of numbers
        // alone yields an empty key.
        if (word.find_first_of("0123456789") == std::string_view::npos) {
            if (!key.empty())
                key += ' ';
            key += word;
        }
        at = blank + 1;
    }
    return key;
}

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
    std::string joined;
    for (const std::string& text : texts) {
        // The separator is written only once there is text before it. An empty list gives an empty
        // text, which is how a short name's Run stays empty when versions and placements agree.
        if (!joined.empty())
            joined += separator;
        joined += text;
    }
    return joined;
}

constexpr int MedianDecimals = 1;
constexpr int ClockDecimals = 1;
constexpr int RelativeDecimals = 2;

// Logs of other machines hold texts in any encoding; the table stays UTF-8.
std::string MarkdownCell(std::string_view text) {
    std::string escaped;
    for (char c : ValidUtf8(text)) {
        // The backslash is escaped too, because one already in the text would otherwise pair with
        // the added one and leave a bar free to end the cell. Markup that is meant to work has to
        // be added after this call.
        if (c == '|' || c == '\\' || c == '*')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Cells a and b become "| a | b |". Nothing is escaped here, so the cells must arrive escaped.
std::string MarkdownRow(const std::vector<std::string>& cells) {
    std::string row = "|";
    for (const std::string& cell : cells)
        row += " " + cell + " |";
    return row + "\n";
}

} // namespace

std::string ColumnTitle(const TComparisonColumn& column, std::string_view decimalSeparator) {
    std::string title = column.Machine;
    // The clock is named only when both ends are known, and equal ends are written once: 2400 and
    // 2450.5 give "2400.0-2450.5 MHz", 2400 twice gives "2400.0 MHz".
    if (column.LowestClockMHz && column.HighestClockMHz) {
        title += ", ";
        title += FixedText(*column.LowestClockMHz, ClockDecimals, decimalSeparator);
        if (*column.HighestClockMHz != *column.LowestClockMHz) {
            title += '-';
            title += FixedText(*column.HighestClockMHz, ClockDecimals, decimalSeparator);
        }
        title += " MHz";
    }
    title += "; version " + column.Version + "; " + ColumnPlacementText(column) + "; " +
             column.FirstDate;
    if (column.LastDate != column.FirstDate)
        title += " to " + column.LastDate;
    return title;
}

std::string ColumnPlacementName(const TComparisonColumn& column) {
    return column.Placement ? PlacementName(*column.Placement) : "placement unknown";
}

std::string ColumnPlacementText(const TComparisonColumn& column) {
    if (column.AsLinkedLineOffset)
        return ColumnPlacementName(column) + " (line offset " +
               std::to_string(*column.AsLinkedLineOffset) + " on this build)";
    return ColumnPlacementName(column);
}

// Works by elimination: for each column it lists the other machines of the same name, walks the
// column's own parts in order, and keeps a part only if it strikes at least one machine off the
// list. Take X (family 6, model 1), X (family 6, model 2) and X (family 7, model 1): the first
// column keeps "family 6", which rules out the third, and "model 1", which rules out the second.
// The shared name X is then dropped, leaving "family 6, model 1".
std::vector<TColumnShortName> ColumnShortNames(const TComparisonTable& table) {
    const auto& columns = table.Columns;
    std::vector<std::vector<std::string>> parts;
    for (const TComparisonColumn& column : columns)
        parts.push_back(DescriptionParts(column.Machine));
    // The value of the part with `key` in a column; none where it has none.
    auto valueOf = [&](std::size_t column, const std::string& key) -> std::optional<std::string> {
        // Part 0 is the name and has no key to compare, so the search starts at 1. Where several
        // parts share a key, the first one counts.
        for (std::size_t part = 1; part < parts[column].size(); ++part)
            if (PartKey(parts[column][part]) == key)
                return parts[column][part];
        return std::nullopt;
    };
    auto allAlike = [&](auto field) {
        // For a table without columns all_of is true without calling the lambda, so front() is not
        // reached on an empty list.
        return std::all_of(columns.begin(), columns.end(), [&](const TComparisonColumn& column) {
            return field(column) == field(columns.front());
        });
    };
    // Both are judged over all columns at once, so either every short name states the version or
    // none does, and likewise the placement.
    const bool versionsDiffer = !allAlike([](const TComparisonColumn& c) { return c.Version; });
    const bool placementsDiffer = !allAlike([](const TComparisonColumn& c) { return c.Placement; });

    std::vector<TColumnShortName> names;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        // The other machines of this name, until a part tells each apart.
        std::vector<std::size_t> alike;
        // Columns with the very same description are left out, since no part could ever strike
        // them off. Only the version or placement in Run can tell those apart.
        for (std::size_t other = 0; other < columns.size(); ++other)
            if (parts[other][0] == parts[column][0] &&
                columns[other].Machine != columns[column].Machine)
                alike.push_back(other);
        std::vector<std::string> machine{parts[column][0]};
        for (std::size_t part = 1; part < parts[column].size() && !alike.empty(); ++part) {
            const std::string key = PartKey(parts[column][part]);
            // A machine that lacks the key counts as different, because an empty optional never
            // equals a text. Those still alike are moved to the front, so a result before the end
            // means that this part ruled out at least one.
            const auto apart = std::remove_if(alike.begin(), alike.end(), [&](std::size_t other) {
                return valueOf(other, key) != parts[column][part];
            });
            if (apart != alike.end())
                machine.push_back(parts[column][part]);
            alike.erase(apart, alike.end());
        }
        // A name that every column shares tells none apart.
        const bool nameShared =
            std::all_of(parts.begin(), parts.end(), [&](const std::vector<std::string>& other) {
                return other[0] == parts[column][0];
            });
        // With no part kept, the name has to stay, or the machine's short name would be empty.
        if (nameShared && machine.size() > 1)
            machine.erase(machine.begin());
        std::vector<std::string> run;
        if (versionsDiffer)
            run.push_back("version " + columns[column].Version);
        if (placementsDiffer)
            run.push_back(ColumnPlacementText(columns[column]));
        names.push_back({Joined(machine, ", "), Joined(run, "; ")});
    }
    return names;
}

std::string_view CandidateShortName(std::string_view candidate) {
    constexpr std::string_view SharedPrefix = "Max_";
    // The strict size test keeps a candidate called just "Max_" from ending up without a name. The
    // result is a view into the caller's text and must not outlive it.
    if (candidate.size() > SharedPrefix.size() &&
        candidate.substr(0, SharedPrefix.size()) == SharedPrefix)
        candidate.remove_prefix(SharedPrefix.size());
    return candidate;
}

std::string CellText(const TComparisonCell& cell, std::string_view decimalSeparator) {
    std::string text;
    // A median and a failure can stand together, as in "853 ms (2) Failed". A pass is named only
    // when neither is there, and a cell with none of the three stays empty.
    if (cell.MedianMilliseconds)
        text = Number(*cell.MedianMilliseconds, MedianDecimals, decimalSeparator) + " ms (" +
               std::to_string(cell.Blocks) + ")";
    if (cell.Failed)
        text += text.empty() ? "Failed" : " Failed";
    else if (text.empty() && cell.Passed)
        text = "Passed";
    return text;
}

std::string RelativeCellText(const TComparisonTable& table, std::size_t row, std::size_t column,
                             std::size_t referenceColumn, std::string_view decimalSeparator) {
    const auto relative = RelativeMilliseconds(table, row, column, referenceColumn);
    return relative ? FixedText(*relative, RelativeDecimals, decimalSeparator) : std::string();
}

std::string CellVerdictText(const TCellVerdicts& verdicts, std::size_t row, std::size_t column,
                            std::string_view decimalSeparator) {
    const auto& verdict = verdicts.Cells.at(row).at(column);
    return verdict ? VerdictPhrase(*verdict, decimalSeparator) : std::string();
}

bool MarkedFastest(const TComparisonTable& table, std::size_t row, std::size_t column,
                   const TCellVerdicts* verdicts) {
    // Without a reference there are no ratios to compare, so the flag stored in the table decides.
    if (!verdicts)
        return table.Cells.at(row).at(column).Fastest;
    const std::size_t referenceColumn = verdicts->ReferenceColumn;
    const auto& verdict = verdicts->Cells.at(row).at(column);
    if (column == referenceColumn || table.Cells[row][column].Failed || !verdict ||
        verdict->Verdict != TPairVerdict::pvFaster)
        return false;
    // Ratios that show alike are alike.
    auto shown = [&](std::size_t r) -> std::optional<long> {
        const auto ratio = RelativeMilliseconds(table, r, column, referenceColumn);
        if (!ratio || table.Cells[r][column].Failed)
            return std::nullopt;
        // Compares at the two decimals that RelativeCellText prints: 0.951 and 0.954 both become
        // 95, so neither beats the other and both can carry the mark. A failed candidate gives no
        // value and cannot take the mark from another.
        return std::lround(*ratio * std::pow(10, RelativeDecimals));
    };
    const auto own = shown(row);
    if (!own)
        return false;
    // Rivals count whatever their own verdict. If the smallest ratio belongs to a candidate not
    // found faster, the column therefore has no mark at all, rather than one on the second best.
    for (std::size_t other = 0; other < table.Candidates.size(); ++other)
        if (const auto ratio = shown(other); ratio && *ratio < *own)
            return false;
    return true;
}

// Bit n stands for residue n and the walk goes upwards, so 0x1010, with bits 4 and 12 set, gives
// "4C". No bits give an empty text.
std::string ResidueText(std::uint16_t residues) {
    std::string text;
    for (unsigned residue = 0; residue < 16; ++residue)
        if (residues & (1u << residue))
            text += "0123456789ABCDEF"[residue];
    return text;
}

std::string FastestText(const TComparisonColumn& column) {
    // A copy, because the runner-up may join the list below while the column stays as it is.
    std::vector<std::string> leaders = column.FastestImplementations;
    const auto& runnerUp = column.RunnerUpAgainstFastest;
    // With nobody to compare against, or with a difference that is established, the leaders stand
    // without a verdict in front.
    if (!runnerUp || Differs(*runnerUp))
        return Joined(leaders, ", ");
    // A runner-up that is already among the leaders must not be named twice.
    if (std::find(leaders.begin(), leaders.end(), column.RunnerUp) == leaders.end())
        leaders.push_back(column.RunnerUp);
    // Stands for whatever verdict is neither a tie nor too close to tell.
    std::string verdict = "too few runs";
    if (runnerUp->Verdict == TPairVerdict::pvTie)
        verdict = "a tie";
    else if (runnerUp->Verdict == TPairVerdict::pvTooCloseToTell)
        verdict = "too close to tell";
    return verdict + ": " + Joined(leaders, ", ");
}

std::string ComparisonMarkdown(const TComparisonTable& table,
                               std::optional<std::size_t> referenceColumn) {
    std::vector<std::string> header{"Candidate"};
    std::vector<std::string> rule{"---"};
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        std::string title = MarkdownCell(ColumnTitle(table.Columns[column]));
        // An empty optional equals no index, so without a reference no title gets this suffix.
        if (referenceColumn == column)
            title += " (reference)";
        header.push_back(title);
        // The colon aligns the figures to the right. The rule needs exactly one entry per header
        // cell, or Markdown readers do not recognise the table.
        rule.push_back("---:");
    }
    std::string markdown = MarkdownRow(header) + MarkdownRow(rule);
    // Computed once for the whole table and then shared by the mark and the verdict text of each
    // cell. When it is empty, MarkedFastest gets a null pointer and falls back to the stored flag.
    const std::optional<TCellVerdicts> verdicts =
        referenceColumn ? std::optional(CellVerdicts(table, *referenceColumn)) : std::nullopt;
    for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
        std::vector<std::string> cells{MarkdownCell(table.Candidates[row])};
        for (std::size_t column = 0; column < table.Columns.size(); ++column) {
            std::string text = MarkdownCell(
                referenceColumn ? RelativeCellText(table, row, column, *referenceColumn)
                                : CellText(table.Cells[row][column]));
            // The asterisks go around text that is already escaped, so they stay markup. An empty
            // cell is passed over, because four bare asterisks would show as text. The verdict is
            // appended afterwards and so stays outside the bold.
            if (MarkedFastest(table, row, column, verdicts ? &*verdicts : nullptr) && !text.empty())
                text = "**" + text + "**";
            if (verdicts)
                if (const std::string verdict = CellVerdictText(*verdicts, row, column);
                    !verdict.empty())
                    text += "; " + MarkdownCell(verdict);
            cells.push_back(text);
        }
        markdown += MarkdownRow(cells);
    }
    std::vector<std::string> fastest{"Fastest implementation"};
    for (const TComparisonColumn& column : table.Columns)
        fastest.push_back(MarkdownCell(FastestText(column)));
    return markdown + MarkdownRow(fastest);
}

std::string ComparisonCsv(const TComparisonTable& table,
                          std::optional<std::size_t> referenceColumn) {
    std::vector<std::string> header{"machine",   "features",  "version",  "first_date", "last_date",
                                    "candidate", "median_ms", "blocks",   "passed",     "failed",
                                    "residues",  "fastest",   "placement"};
    // These eight names must keep the order in which the record is filled below; a field added in
    // only one of the two places would shift the values under the wrong names.
    if (referenceColumn)
        header.insert(header.end(), {"relative", "ratio", "ratio_low", "ratio_high", "p_value",
                                     "verdict", "family_ratio_low", "family_ratio_high"});
    std::string csv = CsvRecord(header);
    const std::optional<TCellVerdicts> verdicts =
        referenceColumn ? std::optional(CellVerdicts(table, *referenceColumn)) : std::nullopt;
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        const TComparisonColumn& info = table.Columns[column];
        for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
            const TComparisonCell& cell = table.Cells[row][column];
            // The fastest field repeats the table's own flag even when there is a reference,
            // whereas ComparisonMarkdown then marks by ratio, so the two exports can point at
            // different cells.
            std::vector<std::string> record{
                info.Machine,
                info.Features,
                info.Version,
                info.FirstDate,
                info.LastDate,
                table.Candidates[row],
                cell.MedianMilliseconds ? Number(*cell.MedianMilliseconds, MedianDecimals) : "",
                std::to_string(cell.Blocks),
                std::to_string(cell.Passed),
                std::to_string(cell.Failed),
                ResidueText(cell.Residues),
                cell.Fastest ? "yes" : "no",
                ColumnPlacementName(info)};
            if (referenceColumn) {
                record.push_back(RelativeCellText(table, row, column, *referenceColumn));
                const auto& verdict = verdicts->Cells[row][column];
                // The conditional makes a new optional, and binding it to a const reference keeps
                // it alive to the end of the block. Without a verdict it is simply empty.
                const auto& interval = verdict ? verdict->Shift.Interval : std::nullopt;
                const auto& family = verdict ? verdict->FamilyInterval : std::nullopt;
                const auto figureText = [](std::optional<double> figure) {
                    return figure ? ShortestText(*figure) : std::string();
                };
                // A missing figure still takes its place as an empty field, so that every record
                // has as many fields as the header.
                for (const std::optional<double> figure :
                     {verdict ? std::optional(verdict->Shift.Ratio) : std::nullopt,
                      interval ? std::optional(interval->first) : std::nullopt,
                      interval ? std::optional(interval->second) : std::nullopt,
                      verdict ? std::optional(verdict->PValue) : std::nullopt})
                    record.push_back(figureText(figure));
                record.push_back(verdict ? std::string(VerdictKey(verdict->Verdict)) : "");
                // Tested apart from the cell's own interval, since either can be absent while the
                // other is present.
                record.push_back(figureText(family ? std::optional(family->first) : std::nullopt));
                record.push_back(figureText(family ? std::optional(family->second) : std::nullopt));
            }
            csv += CsvRecord(record);
        }
    }
    return csv;
}
