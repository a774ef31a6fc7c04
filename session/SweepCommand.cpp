/*
 * Times the candidates over a series of data sets and turns the samples into a text table, CSV or
 * JSON. RunSweepCommand leads the way through: SweepCandidates picks at most one copy per name,
 * RunDataSweep takes the samples, JudgedSweep derives points and crossings from them, and the
 * writers read the finished TSweepResult. Its Points are indexed by data set and then by
 * candidate, in the order of Samples.Sets and Candidates, and each writer relies on that. While
 * the samples are taken, a progress object keeps the words for a stop up to date.
 */
#include "session/SweepCommand.h"

#include "candidates/LoadedCopies.h"
#include "judge/LineMap.h"
#include "measure/CallingRule.h"
#include "platform/Clock.h"
#include "platform/KestleError.h"
#include "platform/ProgramFile.h"
#include "platform/StopNotice.h"
#include "platform/WholeFile.h"
#include "record/ExportTexts.h"
#include "record/JsonDocument.h"
#include "session/CandidateFiles.h"
#include "session/CommandLineSwitches.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int JsonFormatVersion = 1;

// The switch has no default, so a compiler can warn when a new shape is not handled; until then
// such a shape would come out as "loaded".
std::string_view ShapeKey(TSweepShape shape) {
    switch (shape) {
    case TSweepShape::ssBranching:
        return "branching";
    case TSweepShape::ssBranchFree:
        return "branch-free";
    case TSweepShape::ssLoaded:
        break;
    }
    return "loaded";
}

std::string_view KindKey(TSweepDataKind kind) {
    switch (kind) {
    case TSweepDataKind::sdShare:
        return "share";
    case TSweepDataKind::sdEqual:
        return "equal";
    case TSweepDataKind::sdPeriodic:
        break;
    }
    return "periodic";
}

// Cycles of 3.25 with an interval from 3.2 to 3.5 give "3.25 (3.20-3.50)"; without an interval
// only "3.25" is left, and without cycles a dash.
std::string PointText(const TSweepPoint& point) {
    if (!point.Cycles)
        return "-";
    std::string text = FixedText(*point.Cycles, 2);
    if (point.Interval)
        text += " (" + FixedText(point.Interval->first, 2) + "-" +
                FixedText(point.Interval->second, 2) + ")";
    return text;
}

// The larger of the two sizes is taken because resize alone would cut a text longer than the
// column; such a text stays whole and gets no space after it.
std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

// Where the sweep stands, between data sets, on the console and in what a stop would say.
class TConsoleSweepProgress final : public ISweepProgress {
public:
    TConsoleSweepProgress(std::ostream& console, IClock& clock, std::string program)
        : Console(console), Clock(clock), Start(clock.MonotonicNanoseconds()),
          Program(std::move(program)) {
        // Reads the member Program, since the parameter has been moved from by now. Setting the
        // notice here covers a stop during the first data set, before BetweenSets has been called.
        SetStopNotice(Program + ": the sweep was stopped before its first data set ended; " +
                      "nothing was printed and no document written");
    }
    // Runs also when the sweep ends by an exception, so the sweep's words never outlast it.
    ~TConsoleSweepProgress() override { SetStopNotice({}); }
    void BetweenSets(int setsDone, int sets) override {
        const double seconds = static_cast<double>(Clock.MonotonicNanoseconds() - Start) / 1e9;
        // std::endl flushes, so the line is seen while the next data set is still running.
        Console << "sweep: " << setsDone << " of " << sets << " data sets in "
                << FixedText(seconds, 1) << " s" << std::endl;
        SetStopNotice(Program + ": the sweep was stopped after " + std::to_string(setsDone) +
                      " of " + std::to_string(sets) +
                      " data sets; nothing was printed and no document written");
    }

private:
    std::ostream& Console;
    IClock& Clock;
    std::int64_t Start;
    std::string Program;
};

} // namespace

std::vector<TSweepCandidate> SweepCandidates(const TCandidatePlacement& candidates,
                                             const std::vector<TLoadedCopy>& loaded) {
    std::vector<TSweepCandidate> chosen;
    // Cutting the address to 32 bits does no harm to the line map: a place within a 64-byte line
    // depends on the lowest six bits alone.
    const TLineMap lines = LineMapAt(
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(candidates.Block().Start)));
    for (const TCandidate& candidate : CandidateTable) {
        const std::string implementation(candidate.Implementation);
        // A name counts as taken only once a copy of it was chosen. If the first copy crosses a
        // line and the second does not, the second is chosen and the later ones are passed over;
        // an implementation whose copies all cross is missing from the result.
        const bool taken = std::any_of(chosen.begin(), chosen.end(),
                                       [&](const auto& c) { return c.Name == implementation; });
        if (taken || lines[static_cast<std::size_t>(candidate.Index)].CrossesLine)
            continue;
        chosen.push_back(
            {implementation, candidates.Function(candidate),
             IsBranchFree(implementation) ? TSweepShape::ssBranchFree : TSweepShape::ssBranching});
    }
    for (const TLoadedCopy& copy : loaded) {
        // The search also covers the built-in names chosen above, so a loaded routine cannot add a
        // second column under one of them.
        const bool taken = std::any_of(chosen.begin(), chosen.end(),
                                       [&](const auto& c) { return c.Name == copy.RoutineName; });
        const TStoppableCode code = CodeOf(copy);
        if (taken ||
            PlacementAt(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(copy.Function)),
                        static_cast<unsigned>(copy.Size))
                .CrossesLine)
            continue;
        // Only a copy about to be chosen gets this far, so a breach in a copy passed over above
        // raises nothing. One breach ends the whole choice, not just this routine's part in it.
        if (const std::optional<std::string> breach = CallingRuleBreach(copy.Function, code))
            throw KestleError("--sweep: " + copy.DisplayName +
                              " breaks the calling rule: " + *breach);
        chosen.push_back({copy.RoutineName, copy.Function, TSweepShape::ssLoaded, code});
    }
    return chosen;
}

// Placement, BlockLineOffset and Nanoseconds keep their defaults here; the caller fills them in.
// Points and crossings are computed from the result's own members because the parameters are moved
// from first.
TSweepResult JudgedSweep(std::vector<TSweepCandidate> candidates, TSweepSamples samples) {
    TSweepResult result;
    result.Candidates = std::move(candidates);
    result.Samples = std::move(samples);
    result.Points = SweepPoints(result.Samples);
    result.Crossings = SweepCrossings(result.Candidates, result.Samples.Sets, result.Points);
    return result;
}

std::string SweepTableText(const TSweepResult& result) {
    constexpr std::size_t FirstWidth = 10, Width = 22;
    std::string text = "Best-slice core cycles per call, median of runs (95% interval):\n" +
                       Padded("Data", FirstWidth);
    for (const TSweepCandidate& candidate : result.Candidates)
        text += Padded(candidate.Name, Width);
    text += '\n';
    for (std::size_t s = 0; s < result.Points.size(); ++s) {
        text += Padded(result.Samples.Sets[s].Name, FirstWidth);
        for (const TSweepPoint& point : result.Points[s])
            text += Padded(PointText(point), Width);
        text += '\n';
    }
    for (const TSweepCrossing& crossing : result.Crossings)
        text += CrossingSentence(crossing) + "\n";
    return text;
}

std::string SweepCsv(const TSweepResult& result) {
    // A missing figure leaves its field empty but keeps its comma, so each row has the header's
    // seven fields.
    const auto figure = [](std::optional<double> value) {
        return value ? FixedText(*value, 4) : std::string();
    };
    std::string text = "data set,candidate,shape,cycles,lower,upper,runs\n";
    for (std::size_t s = 0; s < result.Points.size(); ++s)
        for (std::size_t k = 0; k < result.Candidates.size(); ++k) {
            const TSweepPoint& point = result.Points[s][k];
            text += result.Samples.Sets[s].Name + "," + result.Candidates[k].Name + "," +
                    std::string(ShapeKey(result.Candidates[k].Shape)) + "," + figure(point.Cycles) +
                    "," +
                    figure(point.Interval ? std::optional(point.Interval->first) : std::nullopt) +
                    "," +
                    figure(point.Interval ? std::optional(point.Interval->second) : std::nullopt) +
                    "," + std::to_string(point.Runs) + "\n";
        }
    return text;
}

// The rounds and slices come from `settings`, not from the result, so the caller must pass the
// settings that the sweep ran with.
std::string SweepJson(const TSweepResult& result, const TSweepSettings& settings) {
    TJson sets = TJson::array();
    for (const TSweepDataSet& set : result.Samples.Sets)
        sets.push_back({{"name", set.Name},
                        {"kind", std::string(KindKey(set.Kind))},
                        {"firstLargerShare", JsonNumber(set.Share)}});
    TJson candidates = TJson::array();
    for (std::size_t k = 0; k < result.Candidates.size(); ++k) {
        TJson points = TJson::array();
        // Turns the table round: Points holds a row per data set, while the document gives each
        // candidate its own list. Entry s of that list belongs to entry s of "dataSets".
        for (const std::vector<TSweepPoint>& row : result.Points) {
            const TSweepPoint& point = row[k];
            points.push_back(
                {{"cycles", JsonNumber(point.Cycles)},
                 {"lower",
                  JsonNumber(point.Interval ? std::optional(point.Interval->first) : std::nullopt)},
                 {"upper", JsonNumber(point.Interval ? std::optional(point.Interval->second)
                                                     : std::nullopt)},
                 {"runs", point.Runs}});
        }
        candidates.push_back({{"name", result.Candidates[k].Name},
                              {"shape", std::string(ShapeKey(result.Candidates[k].Shape))},
                              {"points", std::move(points)}});
    }
    TJson crossings = TJson::array();
    // Without a share there is nothing to be faster below, so the flag is left as an empty value
    // instead of a false that would look like a finding.
    for (const TSweepCrossing& crossing : result.Crossings)
        crossings.push_back({{"branching", crossing.Branching},
                             {"branchFree", crossing.BranchFree},
                             {"share", JsonNumber(crossing.Share)},
                             {"lower", JsonNumber(crossing.Lower)},
                             {"upper", JsonNumber(crossing.Upper)},
                             {"branchingFasterBelow",
                              crossing.Share ? TJson(crossing.BranchingFasterBelow) : TJson()},
                             {"text", CrossingSentence(crossing)}});
    // The confidence is a literal, as is the 95% in the table's heading; both must change together
    // with the way the intervals are computed.
    const TJson document = {
        {"format", "kestle-bv sweep"},
        {"version", JsonFormatVersion},
        {"placement", PlacementName(result.Placement)},
        {"blockOffsetMod64", result.BlockLineOffset},
        {"timed", "best slice"},
        {"unit", "core cycles per call"},
        {"confidence", JsonNumber(0.95)},
        {"rounds", settings.Rounds},
        {"slicesPerRun", settings.SlicesPerRun},
        {"passesPerSlice", BenchmarkPassesPerSlice},
        {"dataSets", std::move(sets)},
        {"candidates", std::move(candidates)},
        {"crossings", std::move(crossings)},
        {"seconds", JsonNumber(static_cast<double>(result.Nanoseconds) / 1e9)},
    };
    return JsonDocumentText(document);
}

void RunSweepCommand(const TCommandLineSwitches& switches, const TSweepCommandServices& services,
                     const TRunSections& sections, const TSweepSettings& settings) {
    if (switches.JsonFileName)
        services.WholeFiles.CheckReplaceable(*switches.JsonFileName);
    // Must live until the sweep is over: the candidates hold pointers to the functions of these
    // copies, and the two references below are to its members.
    const TCommandCopies copies(switches, services.ExecutableMemory, services.RoutineFiles,
                                services.Tools, services.Console);
    const TCandidatePlacement& placement = copies.Candidates;
    const TLoadedRoutines& loaded = copies.Loaded;
    std::vector<TSweepCandidate> candidates = SweepCandidates(placement, loaded.Copies());
    // Taken after loading and choosing, so the reported seconds cover the sweep and its judging
    // but not the compiling or loading of routines. It also seeds the generator, so sweeps started
    // at different times generally draw different numbers.
    const std::int64_t start = services.Clock.MonotonicNanoseconds();
    TSweepRandom random(static_cast<TSweepRandom::result_type>(start));
    TSweepSamples samples;
    {
        // The block ends the progress object's life before the table goes out; otherwise a stop
        // during printing would still claim that nothing was printed.
        TConsoleSweepProgress progress(services.Console, services.Clock, ProgramFileBareName());
        samples = RunDataSweep(candidates, sections.SectionCopies, services.Clock, random, settings,
                               &progress);
    }
    TSweepResult result = JudgedSweep(std::move(candidates), std::move(samples));
    result.Placement = placement.Placement();
    result.BlockLineOffset = LineOffsetOfBlock(placement.Block());
    result.Nanoseconds = services.Clock.MonotonicNanoseconds() - start;
    // The flush belongs to the test: a write error may show only when the buffer is emptied. The
    // outcome is kept and raised later, so a broken output does not cost the user the JSON
    // document.
    const bool printed = static_cast<bool>(services.Output << SweepTableText(result) << std::flush);
    if (switches.JsonFileName)
        services.WholeFiles.Replace(*switches.JsonFileName, SweepJson(result, settings));
    // Reached only if Replace did not raise, so the message can say that the document holds the
    // result.
    if (!printed)
        throw KestleError("Cannot write the sweep's table to standard output." +
                          (switches.JsonFileName ? " The document \"" + *switches.JsonFileName +
                                                       "\" holds its result."
                                                 : std::string()));
}
