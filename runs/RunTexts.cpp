/*
 * Writes report lines as tab-separated fields, name first and outcome last, the places where
 * NameField and ValueField look when the progress line is made.
 */
#include "runs/RunTexts.h"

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
    // Without a tab ValueField gives the whole line, which would repeat the name. With tabs,
    // "F_a", "4" and "120" as item 3 of 40 give "[3/40] F_a: 120 ms".
    if (reportLine.find(FieldSeparator) == std::string_view::npos)
        return line;
    line.append(": ").append(ValueField(reportLine));
    if (runKind == TRunKind::rkBenchmark)
        line += " ms";
    return line;
}
