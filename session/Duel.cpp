#include "session/Duel.h"

#include "candidates/LoadedCopies.h"
#include "judge/Statistics.h"
#include "judge/Verdict.h"
#include "measure/CallingRule.h"
#include "platform/Clock.h"
#include "platform/FaultGuard.h"
#include "platform/KestleError.h"
#include "platform/WholeFile.h"
#include "record/ExportTexts.h"
#include "record/JsonDocument.h"
#include "session/CandidateFiles.h"
#include "session/CommandLineSwitches.h"
#include "session/SingleRuns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int WarmUpSlices = 2;
constexpr int SlicesPerRound = 4;
constexpr int JsonFormatVersion = 1;
// Each block's data start at a fresh place among this many values, a page
// of them: where the data lie against the stack and the code moves each
// candidate's cost its own way, and a place kept for the whole duel made a
// shift that no block's figures showed.
constexpr std::uint32_t DataPlaces = 1024;
// ... in one of this many buffers, so that the pages they lie in change too.
constexpr std::uint32_t DataBuffers = 16;

// Per round, the first's two slices over the second's two.
std::vector<double> RoundRatios(const std::vector<std::uint64_t>& stamps, int rounds) {
    const auto slice = [&](int k) {
        const auto at = static_cast<std::size_t>(WarmUpSlices + k);
        return static_cast<double>(stamps[at + 1] - stamps[at]);
    };
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const int k = round * SlicesPerRound;
        const double second = slice(k + 1) + slice(k + 2);
        if (second > 0)
            ratios.push_back((slice(k) + slice(k + 3)) / second);
    }
    return ratios;
}

struct TLogInterval {
    double Mean, HalfWidth;
};

// The mean log ratio of each stretch of consecutive blocks that lasted at
// least `stretch`; an unfinished last stretch joins the one before it.
std::vector<double> StretchLogs(const std::vector<double>& blockRatios,
                                const std::vector<std::int64_t>& blockEnds, std::int64_t stretch) {
    std::vector<double> logs;
    std::vector<int> counts;
    double sum = 0;
    int count = 0;
    std::int64_t stretchStart = 0;
    for (std::size_t k = 0; k < blockRatios.size(); ++k) {
        sum += std::log(blockRatios[k]);
        ++count;
        if (blockEnds[k] - stretchStart >= stretch || k + 1 == blockRatios.size()) {
            if (blockEnds[k] - stretchStart < stretch && !logs.empty()) {
                logs.back() = (logs.back() * counts.back() + sum) / (counts.back() + count);
                counts.back() += count;
            } else {
                logs.push_back(sum / count);
                counts.push_back(count);
            }
            sum = 0;
            count = 0;
            stretchStart = blockEnds[k];
        }
    }
    return logs;
}

TLogInterval IntervalOfLogs(const std::vector<double>& logs) {
    const double n = static_cast<double>(logs.size());
    double sum = 0;
    for (double log : logs)
        sum += log;
    const double mean = sum / n;
    if (logs.size() < 2)
        return {mean, std::numeric_limits<double>::infinity()};
    double squares = 0;
    for (double log : logs)
        squares += (log - mean) * (log - mean);
    const double standardError = std::sqrt(squares / (n - 1) / n);
    return {mean, StudentT975(static_cast<int>(logs.size()) - 1) * standardError};
}

// One block's timed section, which a loaded copy's fault or hang may end.
struct TBlockCall {
    TDuelSectionRoutine Section;
    const std::int32_t* Data;
    const TMaxFunction *First, *Second;
    const std::int32_t* Sides;
    int Slices, PassesPerSlice;
    std::uint64_t* Stamps;
    TTimedResults* Results;
    void Run() const {
        Section(Data, BenchmarkDataCount, First, Second, Sides, Slices, PassesPerSlice, Stamps,
                Results);
    }
};

void RunGuarded(const TBlockCall& block, const TDuelCandidate& first, const TDuelCandidate& second,
                std::int64_t limitNanoseconds) {
    const int ending = RunFaultGuardedForSignal(
        [](void* context) { static_cast<const TBlockCall*>(context)->Run(); },
        const_cast<TBlockCall*>(&block), limitNanoseconds, first.LoadedCode, second.LoadedCode);
    if (ending != 0)
        throw KestleError(
            "The duel of " + first.Name + " against " + second.Name +
            " stopped where a loaded copy ran: " + BreachOfEnding(ending, limitNanoseconds));
}

// The duel's ratio as a comparison of the pair, its blocks the samples.
TComparison DuelComparison(const TDuelResult& result) {
    std::optional<std::pair<double, double>> interval;
    if (std::isfinite(result.Upper))
        interval.emplace(result.Lower, result.Upper);
    return IntervalComparison(result.Ratio, interval, static_cast<int>(result.BlockRatios.size()),
                              "block");
}

std::string VerdictText(const TDuelResult& result) {
    return VerdictSentence(DuelComparison(result), result.FirstName, result.SecondName);
}

std::string_view VerdictKey(TDuelVerdict verdict) {
    switch (verdict) {
    case TDuelVerdict::dvFirstFaster:
        return "first faster";
    case TDuelVerdict::dvSecondFaster:
        return "second faster";
    case TDuelVerdict::dvTie:
        return "tie";
    case TDuelVerdict::dvTooCloseToTell:
        break;
    }
    return "too close to tell";
}

std::string SecondsText(std::int64_t nanoseconds) {
    return FixedText(static_cast<double>(nanoseconds) / 1e9, 1);
}

// A line at each whole second that passed, as a batch gives one per candidate.
class TConsoleDuelProgress final : public IDuelProgress {
public:
    explicit TConsoleDuelProgress(std::ostream& console) : Console(console) {}
    void BetweenBlocks(const TDuelProgress& progress) override {
        const std::int64_t seconds = progress.Nanoseconds / 1'000'000'000;
        if (seconds <= SecondsSaid)
            return;
        SecondsSaid = seconds;
        Console << DuelProgressText(progress) << std::endl;
    }

private:
    std::ostream& Console;
    std::int64_t SecondsSaid = 0;
};

} // namespace

std::string DuelProgressText(const TDuelProgress& progress, const TDuelSettings& settings) {
    std::string text =
        std::to_string(progress.Blocks) + (progress.Blocks == 1 ? " block, " : " blocks, ") +
        SecondsText(progress.Nanoseconds) + " of " +
        FixedText(static_cast<double>(settings.TimeLimitNanoseconds) / 1e9, 0) + " s: ";
    text += std::isfinite(progress.HalfWidth)
                ? "interval " + FixedText(progress.HalfWidth * 100, 2) + "% either side"
                : std::string("no interval yet");
    return text + ", target " + FixedText(settings.TargetHalfWidth * 100, 1) + "%";
}

TDuelVerdict DuelVerdictOf(double lower, double upper) {
    std::optional<std::pair<double, double>> interval;
    if (std::isfinite(upper))
        interval.emplace(lower, upper);
    const bool leavesOutOne = upper < 1 || lower > 1;
    switch (PairVerdictOf(std::sqrt(lower * upper), interval, interval && leavesOutOne,
                          interval.has_value())) {
    case TPairVerdict::pvFaster:
        return TDuelVerdict::dvFirstFaster;
    case TPairVerdict::pvSlower:
        return TDuelVerdict::dvSecondFaster;
    case TPairVerdict::pvTie:
        return TDuelVerdict::dvTie;
    case TPairVerdict::pvTooCloseToTell:
    case TPairVerdict::pvTooFewRuns:
        break;
    }
    return TDuelVerdict::dvTooCloseToTell;
}

TDuelResult RunDuel(const TDuelCandidate& first, const TDuelCandidate& second, IClock& clock,
                    const TDuelSettings& settings, TDuelSectionRoutine section,
                    IDuelProgress* progress) {
    TDuelResult result;
    result.FirstName = first.Name;
    result.SecondName = second.Name;
    result.RoundsPerBlock = settings.RoundsPerBlock;

    const int slices = WarmUpSlices + SlicesPerRound * settings.RoundsPerBlock;
    constexpr std::int32_t First = 0, Second = 1;
    std::vector<std::int32_t> sides{First, Second};
    for (int round = 0; round < settings.RoundsPerBlock; ++round)
        sides.insert(sides.end(), {First, Second, Second, First});
    std::vector<std::uint64_t> stamps(static_cast<std::size_t>(slices + 1));
    std::vector<std::vector<std::int32_t>> buffers(
        DataBuffers, std::vector<std::int32_t>(BenchmarkDataCount + DataPlaces));

    const std::int64_t start = clock.MonotonicNanoseconds();
    auto state = static_cast<std::uint32_t>(start);
    TLogInterval interval{0, std::numeric_limits<double>::infinity()};
    std::vector<std::int64_t> blockEnds;
    while (true) {
        std::vector<std::int32_t>& buffer = buffers[DrawRandom(state, DataBuffers)];
        std::int32_t* const data = buffer.data() + DrawRandom(state, DataPlaces);
        for (std::int32_t k = 0; k < BenchmarkDataCount; ++k)
            data[k] = static_cast<std::int32_t>(DrawRandom(state, BenchmarkDataRange));
        TTimedResults results{};
        TBlockCall block{section,      data,   &first.Function,         &second.Function,
                         sides.data(), slices, settings.PassesPerSlice, stamps.data(),
                         &results};
        if (first.Loaded() || second.Loaded())
            RunGuarded(block, first, second, settings.TimeLimitNanoseconds);
        else
            block.Run();
        const std::vector<double> rounds = RoundRatios(stamps, settings.RoundsPerBlock);
        result.Nanoseconds = clock.MonotonicNanoseconds() - start;
        if (!rounds.empty()) {
            result.BlockRatios.push_back(Median(rounds));
            blockEnds.push_back(result.Nanoseconds);
            const std::vector<double> logs =
                StretchLogs(result.BlockRatios, blockEnds, settings.StretchNanoseconds);
            result.Stretches = static_cast<int>(logs.size());
            interval = IntervalOfLogs(logs);
            // A few stretches that happen to agree say less than the blocks
            // within them: the interval is never narrower than the blocks'.
            interval.HalfWidth =
                std::max({interval.HalfWidth,
                          IntervalOfLogs(StretchLogs(result.BlockRatios, blockEnds, 0)).HalfWidth,
                          std::log1p(settings.LeastHalfWidth)});
        }
        const double halfWidth = std::exp(interval.HalfWidth) - 1;
        result.ReachedTarget =
            static_cast<int>(result.BlockRatios.size()) >= settings.MinimumBlocks &&
            result.Stretches >= settings.MinimumStretches && halfWidth <= settings.TargetHalfWidth;
        if (result.ReachedTarget || result.Nanoseconds >= settings.TimeLimitNanoseconds)
            break;
        if (progress != nullptr)
            progress->BetweenBlocks(
                {static_cast<int>(result.BlockRatios.size()), result.Nanoseconds, halfWidth});
    }

    result.Ratio = std::exp(interval.Mean);
    result.Lower = std::exp(interval.Mean - interval.HalfWidth);
    result.Upper = std::exp(interval.Mean + interval.HalfWidth);
    result.Verdict = DuelVerdictOf(result.Lower, result.Upper);
    return result;
}

std::string DuelLine(const TDuelResult& result, const TDuelSettings& settings) {
    const auto rounds = result.BlockRatios.size() * static_cast<std::size_t>(result.RoundsPerBlock);
    std::string line = result.FirstName + " against " + result.SecondName;
    if (result.Placement != TBlockPlacement::bpAsLinked)
        line += ", block at " + PlacementName(result.Placement);
    line += ": time ratio of typical slices " + FixedText(result.Ratio, 4) + " (95% interval " +
            FixedText(result.Lower, 4) + "-" + FixedText(result.Upper, 4) + "), " +
            std::to_string(rounds) + " rounds in " + std::to_string(result.BlockRatios.size()) +
            " blocks, " + SecondsText(result.Nanoseconds) + " s: " + VerdictText(result);
    if (!result.ReachedTarget)
        line += "; the interval did not narrow to " + FixedText(settings.TargetHalfWidth * 100, 1) +
                "% either side in time";
    return line;
}

std::string DuelJson(const TDuelResult& result, const TDuelSettings& settings) {
    TJson blockRatios = TJson::array();
    for (double ratio : result.BlockRatios)
        blockRatios.push_back(JsonNumber(ratio));
    // Without an interval both bounds are null, not 0 and null.
    const bool bounded = std::isfinite(result.Upper);
    const TJson document = {
        {"format", "kestle-bv duel"},
        {"version", JsonFormatVersion},
        {"first", result.FirstName},
        {"second", result.SecondName},
        {"placement", PlacementName(result.Placement)},
        // As linked, "placement" leaves open where the linker put the block.
        {"blockOffsetMod64", result.BlockLineOffset},
        {"ratio", JsonNumber(result.Ratio)},
        {"timed", "typical slices"},
        {"lower", JsonNumber(bounded ? result.Lower : result.Upper)},
        {"upper", JsonNumber(result.Upper)},
        {"confidence", JsonNumber(0.95)},
        {"targetHalfWidth", JsonNumber(settings.TargetHalfWidth)},
        {"leastHalfWidth", JsonNumber(settings.LeastHalfWidth)},
        {"reachedTarget", result.ReachedTarget},
        {"roundsPerBlock", result.RoundsPerBlock},
        {"passesPerSlice", settings.PassesPerSlice},
        {"stretchSeconds", JsonNumber(static_cast<double>(settings.StretchNanoseconds) / 1e9)},
        {"stretches", result.Stretches},
        {"blockRatios", std::move(blockRatios)},
        {"seconds", JsonNumber(static_cast<double>(result.Nanoseconds) / 1e9)},
        {"tieMargin", JsonNumber(DuelTieMargin)},
        {"verdict", std::string(VerdictKey(result.Verdict))},
        // In the words of the other verdicts' exports.
        {"pairVerdict", std::string(VerdictKey(DuelComparison(result).Verdict))},
        {"text", DuelLine(result, settings)},
    };
    return JsonDocumentText(document);
}

namespace {

[[noreturn]] void RefuseName(const std::string& name, const std::vector<TLoadedCopy>& loaded) {
    std::string names;
    for (const TCandidate& candidate : CandidateTable)
        names += (names.empty() ? "" : ", ") + std::string(candidate.DisplayName);
    for (const TLoadedCopy& copy : loaded)
        names += ", " + copy.DisplayName;
    throw TRefusedRequest("--duel: there is no candidate \"" + name + "\"; the candidates are " +
                          names);
}

TDuelCandidate DuelCandidateOf(const std::string& name, const TCandidatePlacement& candidates,
                               const std::vector<TLoadedCopy>& loaded) {
    for (const TCandidate& candidate : CandidateTable)
        if (candidate.DisplayName == name)
            return {name, candidates.Function(candidate)};
    for (const TLoadedCopy& copy : loaded)
        if (copy.DisplayName == name) {
            if (const std::optional<std::string> breach =
                    CallingRuleBreach(copy.Function, CodeOf(copy)))
                throw KestleError("--duel: " + name + " breaks the calling rule: " + *breach);
            return {name, copy.Function, CodeOf(copy)};
        }
    RefuseName(name, loaded);
}

} // namespace

const TCandidate& DuelCandidateNamed(const std::string& name) {
    for (const TCandidate& candidate : CandidateTable)
        if (candidate.DisplayName == name)
            return candidate;
    RefuseName(name, {});
}

TDuelResult RunNamedDuel(const std::pair<std::string, std::string>& names,
                         const TCandidatePlacement& candidates,
                         const std::vector<TLoadedCopy>& loaded, IClock& clock,
                         IDuelProgress& progress, TDuelSectionRoutine section) {
    const TDuelCandidate first = DuelCandidateOf(names.first, candidates, loaded);
    const TDuelCandidate second = DuelCandidateOf(names.second, candidates, loaded);
    TDuelResult result = RunDuel(first, second, clock, {}, section, &progress);
    result.Placement = candidates.Placement();
    result.BlockLineOffset = LineOffsetOfBlock(candidates.Block());
    return result;
}

void RunDuelCommand(const TCommandLineSwitches& switches, const TDuelCommandServices& services,
                    TDuelSectionRoutine section) {
    if (switches.JsonFileName)
        services.WholeFiles.CheckReplaceable(*switches.JsonFileName);
    TCandidatePlacement candidates(services.ExecutableMemory);
    // As linked the program's active function is left as it is.
    if (switches.Placement != TBlockPlacement::bpAsLinked)
        candidates.PlaceAt(switches.Placement);
    TLoadedRoutines loaded(services.ExecutableMemory);
    loaded.PlaceAt(switches.Placement);
    for (const std::string& fileName : switches.CandidateFiles) {
        const TRoutineFileContent loadable = LoadableRoutines(services.RoutineFiles, fileName);
        for (const TRoutineRefusal& refusal : loadable.Refusals)
            services.Console << RefusalText(fileName, refusal) << std::endl;
        loaded.Add(loadable.Routines);
    }
    TConsoleDuelProgress progress(services.Console);
    const TDuelResult result = RunNamedDuel(switches.Duel.value(), candidates, loaded.Copies(),
                                            services.Clock, progress, section);
    // A closed standard output, or a full one, took nothing: the line may be the only result.
    const bool printed = static_cast<bool>(services.Output << DuelLine(result) << '\n'
                                                           << std::flush);
    if (switches.JsonFileName)
        services.WholeFiles.Replace(*switches.JsonFileName, DuelJson(result));
    if (!printed)
        throw KestleError("Cannot write the duel's line to standard output." +
                          (switches.JsonFileName ? " The document \"" + *switches.JsonFileName +
                                                       "\" holds its result."
                                                 : std::string()));
}
