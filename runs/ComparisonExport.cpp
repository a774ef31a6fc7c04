/*
 * Renders a comparison table as text, from single titles and cells up to whole Markdown and CSV
 * documents. Both documents walk the table's candidates and columns and build each cell from the
 * same small text functions, then escape it for their own format. An optional reference column
 * turns medians into ratios, and Markdown then also chooses its bold cells by those ratios.
 * Nothing is kept between calls, and the table is only read.
 */
#include "runs/ComparisonExport.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Whole numbers without decimals, others with as many as `decimals`.
std::string Number(double value, int decimals) {
    // The value must fit a long long, because wholeness is tested by casting there and back. 853.0
    // gives "853" and 853.25 with one decimal gives "853.2" or "853.3" by the rounding of
    // to_chars, which ignores the locale.
    char text[64];
    const bool whole = value == static_cast<double>(static_cast<long long>(value));
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                      whole ? 0 : decimals);
    return std::string(text, result.ptr);
}

// Unlike Number, this keeps trailing zeros, so a ratio of 1 reads "1.00" and lines up with its
// neighbours.
std::string Fixed(double value, int decimals) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

constexpr int MedianDecimals = 1;
constexpr int ClockDecimals = 1;
// Used both to print a ratio and to round it in MarkedFastest. The two must agree, or cells that
// show the same text could be marked differently.
constexpr int RelativeDecimals = 2;

// An unescaped bar would end the cell early and an asterisk could start emphasis; the backslash is
// escaped so that it cannot swallow the character after it. "a|b" becomes "a\|b". Bold marks have
// to be added after this step, or they would be escaped too.
std::string MarkdownCell(std::string text) {
    std::string escaped;
    for (char c : text) {
        if (c == '|' || c == '\\' || c == '*')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string MarkdownRow(const std::vector<std::string>& cells) {
    std::string row = "|";
    for (const std::string& cell : cells)
        row += " " + cell + " |";
    return row + "\n";
}

// Text without a comma, quote or line break passes unchanged. Otherwise it is wrapped in quotes
// and each inner quote is doubled: 5" disk becomes "5"" disk".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            record += ',';
        record += CsvField(fields[i]);
    }
    return record + "\r\n";
}

} // namespace

// The clock is left out unless both ends of its range are known, and a range with equal ends shows
// one figure. A full title reads like "Box, 3000.0-3200.0 MHz; version 7; as linked; " followed by
// the first date, and by " to " and the last date when they differ.
std::string ColumnTitle(const TComparisonColumn& column) {
    std::string title = column.Machine;
    if (column.LowestClockMHz && column.HighestClockMHz) {
        title += ", ";
        title += Fixed(*column.LowestClockMHz, ClockDecimals);
        if (*column.HighestClockMHz != *column.LowestClockMHz) {
            title += '-';
            title += Fixed(*column.HighestClockMHz, ClockDecimals);
        }
        title += " MHz";
    }
    title += "; version " + column.Version + "; " + ColumnPlacementText(column) + "; " +
             column.FirstDate;
    if (column.LastDate != column.FirstDate)
        title += " to " + column.LastDate;
    return title;
}

std::string ColumnPlacementText(const TComparisonColumn& column) {
    return column.Placement ? PlacementName(*column.Placement) : "placement unknown";
}

// A failure is shown beside the median, but passes are shown only when there is neither a median
// nor a failure. A cell with nothing at all gives an empty string, which ComparisonMarkdown relies
// on to leave it unmarked.
std::string CellText(const TComparisonCell& cell) {
    std::string text;
    if (cell.MedianMilliseconds)
        text = Number(*cell.MedianMilliseconds, MedianDecimals) + " ms (" +
               std::to_string(cell.Blocks) + ")";
    if (cell.Failed)
        text += text.empty() ? "Failed" : " Failed";
    else if (text.empty() && cell.Passed)
        text = "Passed";
    return text;
}

std::string RelativeCellText(const TComparisonTable& table, std::size_t row, std::size_t column,
                             std::size_t referenceColumn) {
    const auto relative = RelativeMilliseconds(table, row, column, referenceColumn);
    return relative ? Fixed(*relative, RelativeDecimals) : std::string();
}

// Without a reference the answer is the flag stored in the cell. With one it is worked out anew
// from the ratios of the whole column, so each call walks all candidates.
bool MarkedFastest(const TComparisonTable& table, std::size_t row, std::size_t column,
                   std::optional<std::size_t> referenceColumn) {
    if (!referenceColumn)
        return table.Cells.at(row).at(column).Fastest;
    if (column == *referenceColumn || table.Cells[row][column].Failed)
        return false;
    // Ratios that show alike are alike.
    auto shown = [&](std::size_t r) -> std::optional<long> {
        const auto ratio = RelativeMilliseconds(table, r, column, *referenceColumn);
        if (!ratio || table.Cells[r][column].Failed)
            return std::nullopt;
        // Rounds to the hundredths that are displayed: 1.049 and 1.051 both become 105, so neither
        // beats the other.
        return std::lround(*ratio * std::pow(10, RelativeDecimals));
    };
    const auto own = shown(row);
    if (!own)
        return false;
    // Only a strictly smaller ratio takes the mark away, so candidates that tie for the smallest
    // all carry it. Failed candidates and those without a ratio yield nothing here and cannot
    // compete.
    for (std::size_t other = 0; other < table.Candidates.size(); ++other)
        if (const auto ratio = shown(other); ratio && *ratio < *own)
            return false;
    return true;
}

// Bit n of the mask stands for residue n. 0x1010 has bits 4 and 12 set and gives "4C"; a mask of 0
// gives an empty string.
std::string ResidueText(std::uint16_t residues) {
    std::string text;
    for (unsigned residue = 0; residue < 16; ++residue)
        if (residues & (1u << residue))
            text += "0123456789ABCDEF"[residue];
    return text;
}

std::string FastestText(const TComparisonColumn& column) {
    std::string text;
    for (const std::string& implementation : column.FastestImplementations) {
        if (!text.empty())
            text += ", ";
        text += implementation;
    }
    return text;
}

// The header, the alignment rule and every row must have one cell more than there are table
// columns, the first being the label. The closing row names fastest implementations from the
// column itself, so a reference column does not change it.
std::string ComparisonMarkdown(const TComparisonTable& table,
                               std::optional<std::size_t> referenceColumn) {
    std::vector<std::string> header{"Candidate"};
    std::vector<std::string> rule{"---"};
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        std::string title = MarkdownCell(ColumnTitle(table.Columns[column]));
        // An empty optional compares unequal to every index, so no title is marked when there is
        // no reference.
        if (referenceColumn == column)
            title += " (reference)";
        header.push_back(title);
        rule.push_back("---:");
    }
    std::string markdown = MarkdownRow(header) + MarkdownRow(rule);
    for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
        std::vector<std::string> cells{MarkdownCell(table.Candidates[row])};
        for (std::size_t column = 0; column < table.Columns.size(); ++column) {
            std::string text = MarkdownCell(
                referenceColumn ? RelativeCellText(table, row, column, *referenceColumn)
                                : CellText(table.Cells[row][column]));
            // An empty cell must stay empty: bold marks around nothing would show as four
            // asterisks.
            if (MarkedFastest(table, row, column, referenceColumn) && !text.empty())
                text = "**" + text + "**";
            cells.push_back(text);
        }
        markdown += MarkdownRow(cells);
    }
    std::vector<std::string> fastest{"Fastest implementation"};
    for (const TComparisonColumn& column : table.Columns)
        fastest.push_back(MarkdownCell(FastestText(column)));
    return markdown + MarkdownRow(fastest);
}

// Records run through all candidates of one column before the next column starts, repeating the
// column's details each time. The "fastest" field is the cell's stored flag even with a reference
// column, so it can differ from the bold marks in the Markdown.
std::string ComparisonCsv(const TComparisonTable& table,
                          std::optional<std::size_t> referenceColumn) {
    std::vector<std::string> header{"machine",   "features",  "version",  "first_date", "last_date",
                                    "candidate", "median_ms", "blocks",   "passed",     "failed",
                                    "residues",  "fastest",   "placement"};
    if (referenceColumn)
        header.push_back("relative");
    std::string csv = CsvRecord(header);
    for (std::size_t column = 0; column < table.Columns.size(); ++column) {
        const TComparisonColumn& info = table.Columns[column];
        for (std::size_t row = 0; row < table.Candidates.size(); ++row) {
            const TComparisonCell& cell = table.Cells[row][column];
            // The order of these fields must follow the header above. "relative" is appended last
            // in both places, which keeps the other positions the same with and without a
            // reference.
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
                ColumnPlacementText(info)};
            if (referenceColumn)
                record.push_back(RelativeCellText(table, row, column, *referenceColumn));
            csv += CsvRecord(record);
        }
    }
    return csv;
}
