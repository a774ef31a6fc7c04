/*
 * Writes the tab-separated report lines and reads them back, so the writers and ReadReportLine
 * must change together. The reader tells the three kinds of line apart by their shape alone: three
 * fields make a benchmark, and two make an alignment check or a validation, depending on the
 * second field. Text that fits none of them gives an empty optional instead of an error.
 */
#include "record/RunTexts.h"

#include "candidates/RoutineFile.h"

namespace {

// Display names are short; a longer first field is no candidate's.
constexpr std::size_t LongestCandidateName = 64;
// A loaded copy's name is its routine's and "_a" to "_d".
static_assert(LongestRoutineName + 2 <= LongestCandidateName);

} // namespace

bool IsCandidateName(std::string_view name) {
    if (name.empty() || name.size() > LongestCandidateName)
        return false;
    // The ranges are compared directly, so the answer does not depend on the locale. A tab is
    // refused along with other characters, which keeps a name from splitting into two fields.
    for (char c : name)
        if (!(IsDecimalDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

namespace {

std::optional<unsigned> ResidueDigit(std::string_view field) {
    // Exactly one character, 0 to 9 or upper-case A to F: "C" gives 12, while "c" and "0C" give
    // nothing.
    if (field.size() != 1)
        return std::nullopt;
    const char c = field[0];
    if (IsDecimalDigit(c))
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

std::string BenchmarkLine(std::string_view name, char alignmentDigit, std::int64_t milliseconds) {
    return std::string(name) + FieldSeparator + alignmentDigit + FieldSeparator +
           std::to_string(milliseconds);
}

std::string ValidationLine(std::string_view name, bool passed) {
    return std::string(name) + FieldSeparator + (passed ? "Passed" : "Failed");
}

std::string AlignmentCheckLine(std::string_view name, char alignmentDigit) {
    return std::string(name) + FieldSeparator + alignmentDigit;
}

std::string FormatProgressLine(TRunKind runKind, std::string_view reportLine, int done, int count) {
    std::string line("[");
    line.append(std::to_string(done)).append("/").append(std::to_string(count)).append("] ");
    line.append(NameField(reportLine));
    // Without a tab ValueField would return the whole line, and the name would appear twice.
    if (reportLine.find(FieldSeparator) == std::string_view::npos)
        return line;
    line.append(": ").append(ValueField(reportLine));
    if (runKind == TRunKind::rkBenchmark)
        line += " ms";
    return line;
}

std::string StoppedBatchText(int runsDone, const std::string& logFileName) {
    const std::string runs = std::to_string(runsDone) + (runsDone == 1 ? " run" : " runs");
    if (logFileName.empty())
        return "stopped after " + runs;
    return "stopped; the block of " + runs + " was not logged, " + logFileName + " is as it was";
}

std::optional<std::uint32_t> ReadMillisecondsField(std::string_view field) {
    // Nine digits reach at most 999,999,999, which fits 32 bits, so the loop below cannot
    // overflow. Leading zeros count as digits: "007" reads as 7.
    constexpr std::size_t MostDigits = 9;
    if (field.empty() || field.size() > MostDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : field) {
        if (!IsDecimalDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

std::optional<TReportLineFields> ReadReportLine(std::string_view line) {
    const auto name = NameField(line);
    // A name as long as the line means that there is no tab. Past this check a tab follows the
    // name, so the substr below starts within the line or at its end.
    if (name.size() == line.size() || !IsCandidateName(name))
        return std::nullopt;
    const auto rest = line.substr(name.size() + 1);
    const auto second = NameField(rest);
    const auto residue = ResidueDigit(second);
    // A second tab makes it a benchmark line: "Max_CMOV_3_b", "C" and "812" give residue 12 and
    // 812 ms. A third tab would end up in the milliseconds field, which takes digits only, so such
    // a line is refused.
    if (second.size() < rest.size()) {
        const auto milliseconds = ReadMillisecondsField(rest.substr(second.size() + 1));
        if (!residue || !milliseconds)
            return std::nullopt;
        return TReportLineFields{TReportLineKind::rlBenchmark, name, *residue, *milliseconds};
    }
    if (residue)
        return TReportLineFields{TReportLineKind::rlAlignmentCheck, name, *residue};
    // The comparison is exact, and "Passed" and "Failed" are longer than one character, so neither
    // can be mistaken for an alignment digit.
    if (second != "Passed" && second != "Failed")
        return std::nullopt;
    return TReportLineFields{
        .Kind = TReportLineKind::rlValidation, .Name = name, .Passed = second == "Passed"};
}
