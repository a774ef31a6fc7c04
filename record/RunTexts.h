#pragma once
#include "candidates/KestleUnit.h"
#include "record/ExportTexts.h"
#include "record/ResultLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The report's lines: how the runs write them, how their fields are read,
// and the progress line a batch from the command line makes of them. Fields
// are parted by one tab.

constexpr char FieldSeparator = '\t';

// The text before the first tab; the whole line when it has none.
inline std::string_view NameField(std::string_view line) {
    return line.substr(0, line.find(FieldSeparator));
}

// The one character after the first tab; empty when there is none.
inline std::string_view AlignmentDigitField(std::string_view line) {
    const auto tab = line.find(FieldSeparator);
    return tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1, 1);
}

// The text after the last tab; the whole line when it has none.
inline std::string_view ValueField(std::string_view line) {
    const auto lastTab = line.rfind(FieldSeparator);
    return lastTab == std::string_view::npos ? line : line.substr(lastTab + 1);
}

// A display name less its copy suffix ("_a" .. "_d"); empty when shorter.
inline std::string_view ImplementationName(std::string_view name) {
    constexpr std::size_t CopySuffixLength = 2;
    return name.size() < CopySuffixLength ? std::string_view{}
                                          : name.substr(0, name.size() - CopySuffixLength);
}

inline std::string AddressText(TMaxFunction function) {
    return AddressText(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(function)));
}

// Name, alignment digit, milliseconds.
std::string BenchmarkLine(std::string_view name, char alignmentDigit, std::int64_t milliseconds);
// Name, "Passed" or "Failed".
std::string ValidationLine(std::string_view name, bool passed);
// Name, alignment digit.
std::string AlignmentCheckLine(std::string_view name, char alignmentDigit);

inline bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// A name that report lines can carry and ReadReportLine reads back: letters,
// digits and '_', at most 64.
bool IsCandidateName(std::string_view name);

// A report line read back; Name views the line.
enum class TReportLineKind { rlBenchmark, rlValidation, rlAlignmentCheck };
struct TReportLineFields {
    TReportLineKind Kind = TReportLineKind::rlBenchmark;
    std::string_view Name;
    // The alignment digit's value, 0 to 15, of a benchmark or alignment check.
    unsigned Residue = 0;
    // Of a benchmark.
    std::uint32_t Milliseconds = 0;
    // Of a validation.
    bool Passed = false;
};

// Nothing for a line that none of the three writes, or whose name is no
// display name.
std::optional<TReportLineFields> ReadReportLine(std::string_view line);

// Whole milliseconds as a benchmark line writes them: digits only, nine at
// most; nothing for any other text.
std::optional<std::uint32_t> ReadMillisecondsField(std::string_view field);

// "[3/24] Max_CMOV_3_b: 812 ms": the place of a finished candidate in its
// batch, its name and its result, from its report line.
std::string FormatProgressLine(TRunKind runKind, std::string_view reportLine, int done, int count);

// What a batch stopped after `runsDone` runs lost: "stopped; the block of 3
// runs was not logged, LOG is as it was", or without a log "stopped after 3 runs".
std::string StoppedBatchText(int runsDone, const std::string& logFileName);
