#pragma once
#include "candidates/CandidatePlacement.h"
#include "judge/SweepCrossings.h"
#include "measure/DataSweep.h"
#include "measure/RunSections.h"

#include <ostream>
#include <string>
#include <vector>

class IBoundedFiles;
class IClock;
class IExecutableMemory;
class IToolRuns;
class IWholeFiles;
struct TCommandLineSwitches;
struct TLoadedCopy;

// The sweep's candidates: of each of the six implementations the first copy
// whose bytes cross no 64-byte line where the block lies now (by the line
// map), then of each loaded routine the first such copy, each checked
// against the calling rule, which a copy that breaks it fails with a raise.
std::vector<TSweepCandidate> SweepCandidates(const TCandidatePlacement& candidates,
                                             const std::vector<TLoadedCopy>& loaded);

// A sweep's figures and what they mean.
struct TSweepResult {
    std::vector<TSweepCandidate> Candidates;
    TSweepSamples Samples;
    std::vector<std::vector<TSweepPoint>> Points;
    std::vector<TSweepCrossing> Crossings;
    TBlockPlacement Placement = TBlockPlacement::bpAsLinked;
    unsigned BlockLineOffset = 0;
    std::int64_t Nanoseconds = 0;
};

TSweepResult JudgedSweep(std::vector<TSweepCandidate> candidates, TSweepSamples samples);

// The table of points, a row per data set, a column per candidate, then the
// crossings' sentences.
std::string SweepTableText(const TSweepResult& result);

// The points as CSV: a header, then a row per data set and candidate:
// data set, candidate, shape, cycles, lower, upper, runs (empty where none).
std::string SweepCsv(const TSweepResult& result);

// The sweep as a JSON document; docs/sweep-json.md describes it.
std::string SweepJson(const TSweepResult& result, const TSweepSettings& settings = {});

struct TSweepCommandServices {
    IClock& Clock;
    std::ostream& Output;  // the table and the crossings
    std::ostream& Console; // refused routines and the progress between data sets
    IWholeFiles& WholeFiles;
    IExecutableMemory& ExecutableMemory;
    IBoundedFiles& RoutineFiles;
    // Where a routine given as source is compiled.
    IToolRuns& Tools;
};

// `--sweep`: loads the routines of the --candidates files, places the block
// and the copies where --line-offset says, runs the sweep through the
// sections' copies, prints its table and crossings and, with --json, writes
// its document. The file is checked before the sweep runs. A SIGINT or
// SIGTERM on the way says how far it got and that nothing was written.
void RunSweepCommand(const TCommandLineSwitches& switches, const TSweepCommandServices& services,
                     const TRunSections& sections, const TSweepSettings& settings = {});
