#pragma once
#include "judge/InsightModel.h"
#include "platform/Clock.h"

#include <QByteArray>

#include <cstdint>
#include <string>

class ISystemTexts;

// The machine the runs were taken on, as the logs' headers describe it.
struct TMachineDescription {
    std::string Program;
    std::string Version;
    std::string Build;
    std::string Os;
    std::string Cpu;
    std::string Features;
};

// Each text read once.
TMachineDescription DescribeMachine(const ISystemTexts& system);

// When an export is made, by both of the clock's readings: the runs' start
// times are monotonic and become times of day against it.
struct TExportMoment {
    TLocalDateTime Local;
    std::int64_t MonotonicNanoseconds = 0;
};

TExportMoment ExportMomentNow(IClock& clock);

// The per-run records with each copy's place in the cache lines, as CSV: the
// machine and the export's time in comment lines starting with "#", with the
// candidate block at a chosen line offset one more saying so, and the ranking
// in comment lines starting with "# ranking: " (a header, then one per
// implementation with runs, fastest first), the copies' verdicts in comment
// lines starting with "# copies: " (a header, then one per pair of copies
// with runs), then one row per run taken where the block lies now, its start
// last. Numbers use a point as decimal
// separator; a figure that was not taken is empty. Times are ISO 8601 local
// times with their offset from UTC, to the second.
QByteArray RunsCsv(const TInsightSnapshot& snapshot, const TMachineDescription& machine,
                   const TExportMoment& moment);

// The same as one JSON object: "machine", "exported", "blockLineOffset" (null
// as linked), "lineMap" (all candidates, with or without runs), "runs",
// "ranking" and "copyVerdicts"; a figure that was not taken is null.
QByteArray RunsJson(const TInsightSnapshot& snapshot, const TMachineDescription& machine,
                    const TExportMoment& moment);
