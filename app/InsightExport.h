#pragma once
#include "runs/InsightModel.h"

#include <QByteArray>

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

// The per-run records with each copy's place in the cache lines, as CSV: the
// machine in comment lines starting with "#", with the candidate block at a
// chosen line offset one more saying so, then one row per run taken where the
// block lies now. Numbers use a point as decimal separator; a figure that was
// not taken is empty.
QByteArray RunsCsv(const TInsightSnapshot& snapshot, const TMachineDescription& machine);

// The same as one JSON object: "machine", "blockLineOffset" (null as
// linked), "lineMap" (all candidates, with or without runs) and "runs"; a
// figure that was not taken is null.
QByteArray RunsJson(const TInsightSnapshot& snapshot, const TMachineDescription& machine);
