#pragma once
#include "app/InsightExport.h"
#include "runs/InsightModel.h"
#include "runs/ResultLog.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

// An unattended batch as one JSON document, for continuous integration;
// docs/batch-json.md describes it.
struct TBatchResult {
    TRunKind RunKind = TRunKind::rkBenchmark;
    TMachineDescription Machine;
    // The line map and the runs of the batch.
    TInsightSnapshot Snapshot;
    // The report at the end of the batch, which holds the validation lines.
    std::vector<std::string> ReportLines;
};

QByteArray BatchJson(const TBatchResult& result);

// Writes the document beside the file and puts it in its place only when
// whole; raises with the file's name and the reason.
void WriteBatchJson(const QString& fileName, const TBatchResult& result);
