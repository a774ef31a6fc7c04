#pragma once
#include "candidates/CandidatePlacement.h"
#include "judge/InsightModel.h"
#include "judge/LineMap.h"
#include "platform/WholeFile.h"
#include "record/BatchDocument.h"
#include "record/ResultLog.h"

#include <optional>
#include <string>
#include <vector>

class TSession;
struct TResultFileNames;

// A copy of a routine loaded from a file, as the document lists it.
struct TLoadedCopyResult {
    std::string SourceFile;
    std::string RoutineName;
    std::vector<unsigned char> Bytes;
    std::string Name; // "MyMax_a"
    char Copy = 'a';
    // The line offset the copies were placed at, the block's.
    unsigned LineOffset = 0;
    TLinePlacement Placement;
    // Why its last validation or benchmark failed, where one failed.
    std::optional<std::string> Failure;
};

// An unattended batch as one JSON document, for continuous integration;
// docs/batch-json.md describes it.
struct TBatchResult {
    TRunKind RunKind = TRunKind::rkBenchmark;
    // Of the block the batch made for its log.
    TLogHeader Header;
    TBlockPlacement Placement = TBlockPlacement::bpAsLinked;
    // Where in its 64-byte line the block started, also as linked.
    unsigned BlockLineOffset = 0;
    TLineMap LineMap{};
    // The benchmark runs of the batch.
    std::vector<TRunRecord> Runs;
    // The report at the end of the batch, which holds the validation lines.
    std::vector<std::string> ReportLines;
    // The copies of the routines loaded from files, in the order they were loaded.
    std::vector<TLoadedCopyResult> LoadedCopies;
};

// The batch that the session ran last, `kind`: the header of its log block,
// where the block lies and the records of its benchmarks.
TBatchResult BatchResultOf(const TSession& session, TRunKind kind);

// The document as UTF-8 text, indented by four blanks.
std::string BatchJson(const TBatchResult& result);

// Raises, before anything runs, where the document could not be written to
// `fileName` or would replace one of the `logs`, TRefusedRequest for the latter.
void CheckBatchJsonTarget(const std::string& fileName, const TResultFileNames& logs,
                          IWholeFiles& files);

// Runs the batch `kind` as the command line starts it and writes its
// document to `jsonFileName`, when one is given: also when the log refused
// the block, which then went to standard output, before that error is raised.
void RunBatchWithJson(TSession& session, TRunKind kind,
                      const std::optional<std::string>& jsonFileName, IWholeFiles& files);
