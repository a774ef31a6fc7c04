#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A batch's JSON document (docs/batch-json.md) read back as plain values,
// its texts in the program's 8-bit encoding as the log block of the same run
// holds them (a byte that is no part of a UTF-8 character reads as U+FFFD,
// as the writer writes it). Only the form is checked here, which key holds which type;
// what the values mean is the caller's to check.

struct TBatchDocumentCandidate {
    std::string Name;
    std::string Address;
    // Of each run, oldest first, as the document gives them.
    std::vector<double> RunMilliseconds;
    // "Passed" or "Failed"; none when not validated.
    std::optional<std::string> Validation;
};

struct TBatchDocument {
    double Format = 0;
    std::string Run;
    std::string Date;
    std::string Time;
    std::string Program;
    std::string Version;
    std::string Build;
    std::string Os;
    std::string Cpu;
    std::string Features;
    std::string Placement;
    std::vector<TBatchDocumentCandidate> Candidates;
};

// The format that BatchJson writes: 2 since each run's figures are flat,
// keyed as the Insight exports key them; format 1 held them in an object
// "slices". Both are read back.
constexpr int BatchJsonFormat = 2;

// A batch's document is some 15 KB; a file many times larger is none, and
// is not read whole.
constexpr std::size_t LargestBatchDocument = 1024 * 1024;

// Raises KestleError with the reason, e.g. "\"cpu\" is missing or not a
// text", when `content` is not a document of that form.
TBatchDocument ReadBatchDocument(std::string_view content);
