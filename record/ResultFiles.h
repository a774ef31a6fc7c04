#pragma once
#include "candidates/CandidatePlacement.h"
#include "platform/LogReading.h"
#include "record/BatchDocument.h"
#include "record/LogReader.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The files a comparison reads: result logs and batch JSON documents, told
// apart by content. A document's first byte other than white space is "{",
// with which no log line starts.

// A document's run as the log block the same run appended, with where the
// block lay. The block is composed as the program appends it and read back
// by the logs' own reader, so that a run gives the same figures from either
// file. Raises KestleError with the reason when the document's values are
// not a batch's.
struct TDocumentRun {
    std::string LogBlock;
    TBlockPlacement Placement = TBlockPlacement::bpAsLinked;
};
TDocumentRun DocumentRun(const TBatchDocument& document);

// What tells one run from another: its header, placement and figures. The
// block a run appended to its log and its document have the same.
std::string RunIdentity(const TLogBlock& block, std::optional<TBlockPlacement> placement);

// Whether the first `LogBlockSearchBytes` of a file hold a block of a log
// of this program, of any version, whole or cut short: a file that a
// whole-file write must not replace, whatever its name.
constexpr std::size_t LogBlockSearchBytes = 64 * 1024;
bool HoldsLogBlock(ILogSource& source);

// A log that could not be read, and the message that says why.
struct TUnreadableLog {
    std::string FileName;
    std::string Message;
    // A batch document read whole whose values are not a batch's.
    bool RefusedDocument = false;
};

// What the files read gave: their blocks counted, and those not read.
struct TResultFilesRead {
    TLogReadCounts Counts;
    std::uint64_t LogsRead = 0;
    std::uint64_t DocumentsRead = 0;
    // Runs read before from a batch document, passed over.
    std::uint64_t RepeatedBlocks = 0;
    std::vector<TUnreadableLog> Unreadable;
    // Read to their end without a single block, such as an image or an empty file.
    std::vector<std::string> WithoutBlocks;
};

// Reads the files and hands each run on once, in the order given, with its
// placement: a log's from its file name, a document's from its content. A
// run that a document holds and a log or another document holds again is
// counted in RepeatedBlocks, not handed on. Files that cannot be read are
// named in Unreadable, with what came before a failure kept.
void ReadResultFiles(
    const std::vector<std::string>& fileNames, ILogReading& reading, TResultFilesRead& comparison,
    const std::function<void(const TLogBlock&, std::optional<TBlockPlacement>)>& onBlock);
