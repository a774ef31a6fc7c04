#pragma once
#include "candidates/CandidatePlacement.h"
#include "candidates/KestleUnit.h"
#include "judge/Verdict.h"
#include "measure/DuelSection.h"
#include "platform/FaultGuard.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class IBoundedFiles;
class IToolRuns;
class IClock;
class IExecutableMemory;
class IWholeFiles;
struct TCommandLineSwitches;
struct TLoadedCopy;

// The duel's timed section; tests pass one that takes no time.
using TDuelSectionRoutine = decltype(&RunDuelSection);

struct TDuelSettings {
    // The duel ends once its 95% interval lies within this share of the ratio either side...
    double TargetHalfWidth = 0.005;
    // ... or once this much time has passed.
    std::int64_t TimeLimitNanoseconds = 30'000'000'000;
    // A block is a fresh draw of the data and this many ABBA rounds on it.
    int RoundsPerBlock = 32;
    // Fewer blocks than this say too little of how the blocks vary to stop on.
    // With 8, a loaded host's drift over seconds escaped the interval: two of
    // five duels of one pair held the five's median ratio.
    int MinimumBlocks = 30;
    // The interval is taken over stretches of consecutive blocks that last
    // at least this long, so that it holds the host's drift over that time
    // and not only what varies from one block to the next; 0: each block is
    // a stretch of its own.
    // On a loaded AMD family 26 model 2 blocks taken one by one left the
    // interval too narrow: in five duels in a row of one pair, 2 to 4 held
    // the five's median ratio.
    std::int64_t StretchNanoseconds = 1'000'000'000;
    // Fewer stretches than this do not end a duel: it lasts at least as many seconds.
    int MinimumStretches = 6;
    // The blocks are dealt in turn to this many sub-duels, each with data
    // buffers of its own, so that what a duel keeps from start to end (where
    // its buffers lie) differs between them as between repeated duels. The
    // interval is never narrower than their spread (the distribution-free
    // interval of their median; for six, their range) nor than the t
    // interval of their mean: on a loaded AMD EPYC family 25 model 1 repeated
    // duels of a branching pair lay 1.3% apart, beyond the stretches'
    // interval. 1: none.
    int SubDuels = 6;
    // The interval is never narrower than this share of the ratio either
    // side: sub-duels interleaved over one duel share the host's state of
    // those seconds, and repeated duels of one pair spread further than one
    // duel's stretches and sub-duels show. On a loaded AMD EPYC family 25 model 1 five duels of
    // RTL against TQW_Pas, a minute apart, lay up to 0.35% either side of
    // their median with intervals of 0.05-0.1%, and of ZRN against Ulk up
    // to 0.4% with 0.04-0.14%.
    double LeastHalfWidth = 0.004;
    int PassesPerSlice = 5;
};

// Ratios within this share of 1 either side count as no difference.
constexpr double DuelTieMargin = TieMargin;

enum class TDuelVerdict { dvFirstFaster, dvSecondFaster, dvTie, dvTooCloseToTell };

struct TDuelCandidate {
    std::string Name;
    TMaxFunction Function;
    // Of a copy of a routine loaded from a file, timed under the fault
    // guard: its code (CodeOf); empty for a built-in.
    TStoppableCode LoadedCode = {};
    bool Loaded() const { return LoadedCode.Size > 0; }
};

// What a duel found. The ratio is the first candidate's time per call over
// the second's in their best slices, as the Benchmark ranks them: each
// stretch's best slice of each side. A branching candidate's best slice can
// lie well below its typical one: on a loaded AMD EPYC family 25 model 1 ZRN against
// RTL gave 0.690-0.693 by typical slices, 0.703-0.709 by best slices of
// stretches of a second, 0.712-0.716 by the Benchmark's best slices.
struct TDuelResult {
    std::string FirstName, SecondName;
    // Where the candidate block lay, and so the copies that ran.
    TBlockPlacement Placement = TBlockPlacement::bpAsLinked;
    // Where in its 64-byte line the block started, also as linked.
    unsigned BlockLineOffset = 0;
    double Ratio = 1;
    // The 95% interval of the ratio; unbounded with fewer than two blocks.
    double Lower = 0, Upper = 0;
    // Each block's ratio: the first's best slice in it over the second's.
    std::vector<double> BlockRatios;
    // How many stretches of blocks the interval was taken over.
    int Stretches = 0;
    int RoundsPerBlock = 0;
    std::int64_t Nanoseconds = 0;
    bool ReachedTarget = false;
    TDuelVerdict Verdict = TDuelVerdict::dvTooCloseToTell;
};

// Where a duel stands between two of its blocks.
struct TDuelProgress {
    int Blocks = 0;
    std::int64_t Nanoseconds = 0;
    // The interval's half width as a share of the ratio; infinite while it is unbounded.
    double HalfWidth = 0;
};

// Told where a duel stands between its blocks, never inside one.
class IDuelProgress {
public:
    virtual ~IDuelProgress() = default;
    virtual void BetweenBlocks(const TDuelProgress& progress) = 0;
};

// Where the duel stands against its limits, in one line.
std::string DuelProgressText(const TDuelProgress& progress, const TDuelSettings& settings = {});

// Runs a duel of two candidates on the benchmark's calling sequence. Every
// block draws fresh data, from a generator of the duel's own seeded from the
// clock, at a fresh place, so that its interval also holds what the data
// teach a branching candidate's predictor and what their place costs: the
// ratio and its interval are those of the mean of the log ratios of the best
// slices of the stretches of blocks, by Student's t, never narrower than the
// blocks' own, than the sub-duels' spread nor than the settings' least half
// width. Within a block two warm-up slices (one each) are dropped, then each
// round runs first, second, second, first. `progress` hears of every block
// but the last.
TDuelResult RunDuel(const TDuelCandidate& first, const TDuelCandidate& second, IClock& clock,
                    const TDuelSettings& settings = {},
                    TDuelSectionRoutine section = RunDuelSection,
                    IDuelProgress* progress = nullptr);

// The verdict of an interval of the ratio by the pairs' one rule: a tie
// where it lies within the tie margin, else the faster where it excludes 1,
// else too close to tell (also without an interval).
TDuelVerdict DuelVerdictOf(double lower, double upper);

// The duel in one line, as the command line prints it.
std::string DuelLine(const TDuelResult& result, const TDuelSettings& settings = {});

// The duel as a JSON document; docs/duel-json.md describes it.
std::string DuelJson(const TDuelResult& result, const TDuelSettings& settings = {});

// The candidate of that display name in the list; raises, listing the names, for none.
const TCandidate& DuelCandidateNamed(const std::string& name);

// The duel of the two named candidates, built-in or loaded copies
// ("MyMax_a"), where `candidates` and the copies `loaded` lie now: the copies
// the benchmark would run. A loaded copy is first called under the guard of
// the calling rule; one that breaks it raises, and so does one that faults
// or hangs in the duel.
TDuelResult RunNamedDuel(const std::pair<std::string, std::string>& names,
                         const TCandidatePlacement& candidates,
                         const std::vector<TLoadedCopy>& loaded, IClock& clock,
                         IDuelProgress& progress, TDuelSectionRoutine section = RunDuelSection);

// What `--duel` works with.
struct TDuelCommandServices {
    IClock& Clock;
    std::ostream& Output; // the duel's line
    // The routines of --candidates files that did not load, and at each
    // second of the duel where it stands.
    std::ostream& Console;
    IWholeFiles& WholeFiles;
    IExecutableMemory& ExecutableMemory;
    IBoundedFiles& RoutineFiles;
    // Where a routine given as source is compiled.
    IToolRuns& Tools;
};

// `--duel=FIRST,SECOND`: loads the routines of the --candidates files, runs
// the duel with the block and the loaded copies where --line-offset places
// them, prints its line and, with --json, writes its document. The file is
// checked before the duel runs; a file that cannot be written, a routine
// file that loads nothing, or pages the system refuses raise.
void RunDuelCommand(const TCommandLineSwitches& switches, const TDuelCommandServices& services,
                    TDuelSectionRoutine section = RunDuelSection);
