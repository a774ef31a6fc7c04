/*
 * Times two candidates against each other in interleaved slices until the ratio of their times is
 * known closely enough or time runs out, then reports the outcome as a line of text and as JSON.
 * Each block of rounds is reduced to one ratio, and the block ratios together give a mean and a
 * 95% interval, from which the verdict follows. A ratio is the first's time over the second's, so
 * below 1 the first is faster. The command resolves names to functions only after the block has
 * been placed, since the functions called depend on the placement.
 */
#include "runs/Duel.h"

#include "platform/Clock.h"
#include "platform/KestleError.h"
#include "platform/WholeFile.h"
#include "runs/CommandLineSwitches.h"
#include "runs/ExportTexts.h"
#include "runs/JsonText.h"
#include "runs/SingleRuns.h"
#include "runs/Statistics.h"

#include <cmath>
#include <limits>

namespace {

// The first slices of each block are run and stamped but left out of the ratios. There is one for
// each candidate, matching the two entries that open `order` in RunDuel.
constexpr int WarmUpSlices = 2;
constexpr int SlicesPerRound = 4;
constexpr int JsonFormatVersion = 1;

// Per round, the first's two slices over the second's two.
std::vector<double> RoundRatios(const std::vector<std::uint64_t>& stamps, int rounds) {
    // Slice k of the measured part lies between two neighbouring stamps, after the warm-up: slice
    // 0 is stamps[3] - stamps[2].
    const auto slice = [&](int k) {
        const auto at = static_cast<std::size_t>(WarmUpSlices + k);
        return static_cast<double>(stamps[at + 1] - stamps[at]);
    };
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // A round runs first, second, second, first, so a steady drift hits both alike. Slices
        // taking 10, 11, 12 and 13 ticks give (10 + 13) / (11 + 12) = 1.
        const int k = round * SlicesPerRound;
        const double second = slice(k + 1) + slice(k + 2);
        // A round whose second candidate shows no elapsed ticks is dropped, as it has no finite
        // ratio. The result may therefore be shorter than `rounds`, or empty.
        if (second > 0)
            ratios.push_back((slice(k) + slice(k + 3)) / second);
    }
    return ratios;
}

// Both figures are natural logarithms of ratios; RunDuel takes them back with exp.
struct TLogInterval {
    double Mean, HalfWidth;
};

// Averaging logarithms treats both directions alike: ratios of 2 and 0.5 average to 1, where a
// plain mean would give 1.25. `ratios` must not be empty, because the sum is divided by its size.
TLogInterval IntervalOfLogs(const std::vector<double>& ratios) {
    const double n = static_cast<double>(ratios.size());
    double sum = 0;
    for (double ratio : ratios)
        sum += std::log(ratio);
    const double mean = sum / n;
    // One block says nothing about the spread, so its interval is unbounded and cannot meet a
    // finite target.
    if (ratios.size() < 2)
        return {mean, std::numeric_limits<double>::infinity()};
    double squares = 0;
    for (double ratio : ratios)
        squares += (std::log(ratio) - mean) * (std::log(ratio) - mean);
    // Dividing by n - 1 gives the sample variance, and by n again the variance of the mean.
    const double standardError = std::sqrt(squares / (n - 1) / n);
    return {mean, StudentT975(static_cast<int>(ratios.size()) - 1) * standardError};
}

// The distance from 1 without its sign: 1.053 and 0.947 both give "5.3". The caller's wording has
// to say which side is slower.
std::string Percent(double ratio) {
    return FixedText(std::abs(ratio - 1) * 100, 1);
}

std::string VerdictText(const TDuelResult& result) {
    switch (result.Verdict) {
    case TDuelVerdict::dvFirstFaster:
    case TDuelVerdict::dvSecondFaster: {
        const bool firstFaster = result.Verdict == TDuelVerdict::dvFirstFaster;
        // The slower as a share of the faster, with its interval in the same terms.
        const double ratio = firstFaster ? 1 / result.Ratio : result.Ratio;
        // Inverting the ratio swaps the ends of its interval, so the near end comes from Upper
        // when the first is faster. A Ratio of 0.8 becomes 1.25, told as the second being 25.0%
        // slower.
        const double near = firstFaster ? 1 / result.Upper : result.Lower;
        const double far = firstFaster ? 1 / result.Lower : result.Upper;
        return (firstFaster ? result.SecondName : result.FirstName) + " is " + Percent(ratio) +
               "% slower (" + Percent(near) + "-" + Percent(far) + "%)";
    }
    case TDuelVerdict::dvTie:
        return "a tie: within " + FixedText(DuelTieMargin * 100, 0) + "% either way";
    case TDuelVerdict::dvTooCloseToTell:
        break;
    }
    return "too close to tell";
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

} // namespace

// The tie is tested first, so an interval that excludes 1 but lies wholly within the margin is
// still a tie. The lower limit is the reciprocal of the upper one, so swapping the candidates
// gives the mirrored verdict. An end exactly at 1 names no winner.
TDuelVerdict DuelVerdictOf(double lower, double upper) {
    if (lower >= 1 / (1 + DuelTieMargin) && upper <= 1 + DuelTieMargin)
        return TDuelVerdict::dvTie;
    if (upper < 1)
        return TDuelVerdict::dvFirstFaster;
    if (lower > 1)
        return TDuelVerdict::dvSecondFaster;
    return TDuelVerdict::dvTooCloseToTell;
}

TDuelResult RunDuel(const TDuelCandidate& first, const TDuelCandidate& second, IClock& clock,
                    const TDuelSettings& settings, TDuelSectionRoutine section) {
    TDuelResult result;
    result.FirstName = first.Name;
    result.SecondName = second.Name;
    result.RoundsPerBlock = settings.RoundsPerBlock;

    // With 10 rounds per block this is 2 + 4 * 10 = 42 slices, which need 43 stamps because the
    // counter is read before the first slice as well.
    const int slices = WarmUpSlices + SlicesPerRound * settings.RoundsPerBlock;
    std::vector<const TMaxFunction*> order{&first.Function, &second.Function};
    // This order must match the positions RoundRatios reads: outer slices for the first candidate,
    // inner ones for the second.
    for (int round = 0; round < settings.RoundsPerBlock; ++round)
        order.insert(order.end(),
                     {&first.Function, &second.Function, &second.Function, &first.Function});
    std::vector<std::uint64_t> stamps(static_cast<std::size_t>(slices + 1));
    std::vector<std::int32_t> data(BenchmarkDataCount);

    const std::int64_t start = clock.MonotonicNanoseconds();
    auto state = static_cast<std::uint32_t>(start);
    // Stays in force if no block ever yields a ratio. The result is then a ratio of 1 with bounds
    // 0 and infinity, hence too close to tell.
    TLogInterval interval{0, std::numeric_limits<double>::infinity()};
    do {
        // Fresh data for each block keeps the result from resting on one sequence of values. Both
        // candidates work on the same data within a block.
        for (std::int32_t& value : data)
            value = static_cast<std::int32_t>(DrawRandom(state, BenchmarkDataRange));
        TTimedResults results{};
        section(data.data(), BenchmarkDataCount, order.data(), slices, settings.PassesPerSlice,
                stamps.data(), &results);
        // The median keeps a few disturbed rounds from swaying the block. The interval then counts
        // blocks, not rounds, as its samples.
        const std::vector<double> rounds = RoundRatios(stamps, settings.RoundsPerBlock);
        if (!rounds.empty())
            result.BlockRatios.push_back(Median(rounds));
        result.Nanoseconds = clock.MonotonicNanoseconds() - start;
        if (!result.BlockRatios.empty())
            interval = IntervalOfLogs(result.BlockRatios);
        // The half-width is turned from a logarithm into a share: 0.01 becomes exp(0.01) - 1,
        // about 1.005%. The time limit is looked at only between blocks, so at least one block
        // runs and the last one may overrun the limit.
        result.ReachedTarget =
            static_cast<int>(result.BlockRatios.size()) >= settings.MinimumBlocks &&
            std::exp(interval.HalfWidth) - 1 <= settings.TargetHalfWidth;
    } while (!result.ReachedTarget && result.Nanoseconds < settings.TimeLimitNanoseconds);

    result.Ratio = std::exp(interval.Mean);
    result.Lower = std::exp(interval.Mean - interval.HalfWidth);
    result.Upper = std::exp(interval.Mean + interval.HalfWidth);
    result.Verdict = DuelVerdictOf(result.Lower, result.Upper);
    return result;
}

// `settings` must be those the duel ran with, because the target named in the closing clause comes
// from them and not from the result.
std::string DuelLine(const TDuelResult& result, const TDuelSettings& settings) {
    const auto rounds = result.BlockRatios.size() * static_cast<std::size_t>(result.RoundsPerBlock);
    std::string line = result.FirstName + " against " + result.SecondName;
    if (result.Placement != TBlockPlacement::bpAsLinked)
        line += ", block at " + PlacementName(result.Placement);
    line += ": time ratio " + FixedText(result.Ratio, 4) + " (95% interval " +
            FixedText(result.Lower, 4) + "-" + FixedText(result.Upper, 4) + "), " +
            std::to_string(rounds) + " rounds in " + std::to_string(result.BlockRatios.size()) +
            " blocks, " + FixedText(static_cast<double>(result.Nanoseconds) / 1e9, 1) +
            " s: " + VerdictText(result);
    if (!result.ReachedTarget)
        line += "; the interval did not narrow to " + FixedText(settings.TargetHalfWidth * 100, 1) +
                "% either side in time";
    return line;
}

std::string DuelJson(const TDuelResult& result, const TDuelSettings& settings) {
    TJsonText json;
    json.BeginObject();
    json.Key("format");
    json.String("kestle-bv duel");
    json.Key("version");
    json.Integer(JsonFormatVersion);
    json.Key("first");
    json.String(result.FirstName);
    json.Key("second");
    json.String(result.SecondName);
    json.Key("placement");
    json.String(PlacementName(result.Placement));
    json.Key("ratio");
    // The numbers are written unrounded here, while the "text" entry further down holds the
    // rounded line of DuelLine.
    json.Number(result.Ratio);
    // Without an interval both bounds are null, not 0 and null.
    const bool bounded = std::isfinite(result.Upper);
    json.Key("lower");
    json.Number(bounded ? result.Lower : result.Upper);
    json.Key("upper");
    json.Number(result.Upper);
    json.Key("confidence");
    json.Number(0.95);
    json.Key("targetHalfWidth");
    json.Number(settings.TargetHalfWidth);
    json.Key("reachedTarget");
    json.Boolean(result.ReachedTarget);
    json.Key("roundsPerBlock");
    json.Integer(result.RoundsPerBlock);
    json.Key("passesPerSlice");
    json.Integer(settings.PassesPerSlice);
    json.Key("blockRatios");
    json.BeginArray();
    for (double ratio : result.BlockRatios)
        json.Number(ratio);
    json.EndArray();
    json.Key("seconds");
    json.Number(static_cast<double>(result.Nanoseconds) / 1e9);
    json.Key("tieMargin");
    json.Number(DuelTieMargin);
    json.Key("verdict");
    json.String(VerdictKey(result.Verdict));
    json.Key("text");
    json.String(DuelLine(result, settings));
    json.EndObject();
    return json.Finish();
}

// The name must match a display name exactly. The reference points into CandidateTable, and a miss
// throws with the full list of valid names.
const TCandidate& DuelCandidateNamed(const std::string& name) {
    std::string names;
    for (const TCandidate& candidate : CandidateTable) {
        if (candidate.DisplayName == name)
            return candidate;
        names += (names.empty() ? "" : ", ") + std::string(candidate.DisplayName);
    }
    throw KestleError("--duel: there is no candidate \"" + name + "\"; the candidates are " +
                      names);
}

// The functions are looked up at the present placement, so the block has to be placed before this
// call. An unknown name throws before anything is timed. RunDuel knows nothing of placement, which
// is why it is filled in afterwards.
TDuelResult RunNamedDuel(const std::pair<std::string, std::string>& names,
                         const TCandidatePlacement& candidates, IClock& clock,
                         TDuelSectionRoutine section) {
    const TDuelCandidate first{names.first, candidates.Function(DuelCandidateNamed(names.first))};
    const TDuelCandidate second{names.second,
                                candidates.Function(DuelCandidateNamed(names.second))};
    TDuelResult result = RunDuel(first, second, clock, {}, section);
    result.Placement = candidates.Placement();
    return result;
}

void RunDuelCommand(const TCommandLineSwitches& switches, IClock& clock, std::ostream& out,
                    IWholeFiles& files, IExecutableMemory& memory, TDuelSectionRoutine section) {
    // Checked before the duel, so that a file that cannot be replaced is reported without the wait
    // for a measurement.
    if (switches.JsonFileName)
        files.CheckReplaceable(*switches.JsonFileName);
    TCandidatePlacement candidates(memory);
    // As linked the program's active function is left as it is.
    if (switches.Placement != TBlockPlacement::bpAsLinked)
        candidates.PlaceAt(switches.Placement);
    const TDuelResult result = RunNamedDuel(switches.Duel.value(), candidates, clock, section);
    // The line is flushed before the file is written, so the result has been sent out even if the
    // replacement then fails.
    out << DuelLine(result) << '\n' << std::flush;
    if (switches.JsonFileName)
        files.Replace(*switches.JsonFileName, DuelJson(result));
}
