#pragma once
#include "candidates/CandidatePlacement.h"
#include "runs/InsightModel.h"
#include "runs/LineMap.h"
#include "runs/ResultLog.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

class TSession;

// An unattended batch as one JSON document, for continuous integration;
// docs/batch-json.md describes it.
struct TBatchResult {
    TRunKind RunKind = TRunKind::rkBenchmark;
    // Of the block the batch appended to its log.
    TLogHeader Header;
    TBlockPlacement Placement = TBlockPlacement::bpAsLinked;
    TLineMap LineMap{};
    // The benchmark runs of the batch.
    std::vector<TRunRecord> Runs;
    // The report at the end of the batch, which holds the validation lines.
    std::vector<std::string> ReportLines;
};

// The batch that the session ran last, `kind`: the header of its log block,
// where the block lies and the records of its benchmarks.
TBatchResult BatchResultOf(const TSession& session, TRunKind kind);

QByteArray BatchJson(const TBatchResult& result);

// Writes the document beside the file and puts it in its place only when
// whole; raises with the file's name and the reason.
void WriteBatchJson(const QString& fileName, const TBatchResult& result);
