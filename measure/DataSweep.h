#pragma once
#include "candidates/KestleUnit.h"
#include "measure/SliceFigures.h"
#include "measure/SweepData.h"
#include "measure/TimedSection.h"
#include "platform/FaultGuard.h"

#include <cstdint>
#include <string>
#include <vector>

class IClock;

// What a routine's cost may move with: a branch-free one's not with what a
// branch predictor learnt of the data; a loaded routine's shape is not known.
enum class TSweepShape { ssBranching, ssBranchFree, ssLoaded };

struct TSweepCandidate {
    std::string Name;
    TMaxFunction Function = nullptr;
    TSweepShape Shape = TSweepShape::ssBranching;
    // Of a loaded copy, timed under the fault guard: its code; empty for a built-in.
    TStoppableCode LoadedCode = {};
};

struct TSweepSettings {
    // Each candidate runs this many times on each data set, interleaved with the others.
    int Rounds = 15;
    // A run's slices, the benchmark's own, with its calibration every 16.
    std::int32_t SlicesPerRun = 4 * BenchmarkSlicesPerCalibration;
    // Untimed passes of each candidate on a data set before its first run.
    std::int32_t WarmUpPasses = 200;
    // How long one run of a loaded copy may take.
    std::int64_t TimeLimitNanoseconds = 300'000'000'000;
};

// Each run's best-slice core cycles per call: [set][candidate][run]; a run
// whose stamps cannot be trusted gives none.
struct TSweepSamples {
    std::vector<TSweepDataSet> Sets;
    std::vector<std::vector<std::vector<double>>> BestSliceCycles;
    bool Stopped = false; // asked to stop before its last data set
};

// Told between the data sets, never within one.
class ISweepProgress {
public:
    virtual ~ISweepProgress() = default;
    virtual void BetweenSets(int setsDone, int sets) = 0;
    virtual bool StopAsked() { return false; }
};

// Runs the candidates on each data set of the benchmark's size, drawn with
// `random`: each candidate through its own copy of the benchmark's timed
// section (candidate k through copy k modulo their count), the benchmark's
// slices and calibration, round after round, each round in an order turned by
// one, so that a drift of the host falls on all alike. A loaded copy that
// faults or outlasts the limit raises.
TSweepSamples RunDataSweep(const std::vector<TSweepCandidate>& candidates,
                           const TTimedSectionCopies& sections, IClock& clock, TSweepRandom& random,
                           const TSweepSettings& settings = {}, ISweepProgress* progress = nullptr);
