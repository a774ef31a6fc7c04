#include "session/Duel.h"

#include "judge/Statistics.h"
#include "judge/Verdict.h"
#include "platform/Clock.h"
#include "platform/KestleError.h"
#include "record/ExportTexts.h"
#include "session/DuelGuard.h"
#include "session/SingleRuns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int WarmUpSlices = 2;
constexpr int SlicesPerRound = 4;
// Each block's data start at a fresh place among this many values, a page
// of them: where the data lie against the stack and the code moves each
// candidate's cost its own way, and a place kept for the whole duel made a
// shift that no block's figures showed.
constexpr std::uint32_t DataPlaces = 1024;
// ... in one of this many buffers, so that the pages they lie in change too.
constexpr std::uint32_t DataBuffers = 16;

// Per round, the first's two slices over the second's two. A round whose
// counter stepped back, as it may where the thread moved to a processor
// whose counter lags, has no slices to go by: it is dropped, not taken as
// a slice of nearly 2^64 ticks.
std::vector<double> RoundRatios(const std::vector<std::uint64_t>& stamps, int rounds) {
    const auto at = [](int k) { return static_cast<std::size_t>(WarmUpSlices + k); };
    const auto slice = [&](int k) {
        return static_cast<double>(stamps[at(k) + 1] - stamps[at(k)]);
    };
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const int k = round * SlicesPerRound;
        if (!std::is_sorted(stamps.begin() + static_cast<std::ptrdiff_t>(at(k)),
                            stamps.begin() + static_cast<std::ptrdiff_t>(at(k + SlicesPerRound)) +
                                1))
            continue;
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

// The half width about `mean` that covers the sub-duels' mean logs: the
// distribution-free interval of their median and the t interval of their mean.
double SubDuelHalfWidth(const std::vector<std::vector<double>>& subDuelBlockLogs, double mean) {
    std::vector<double> logs;
    for (const std::vector<double>& blocks : subDuelBlockLogs)
        if (!blocks.empty())
            logs.push_back(IntervalOfLogs(blocks).Mean);
    if (logs.size() < 2)
        return 0;
    double halfWidth = IntervalOfLogs(logs).HalfWidth;
    if (const auto interval = MedianWithInterval(logs).Interval)
        halfWidth = std::max({halfWidth, mean - interval->first, interval->second - mean});
    return halfWidth;
}

} // namespace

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
    const auto subDuels = static_cast<std::size_t>(std::max(1, settings.SubDuels));
    std::vector<std::vector<std::vector<std::int32_t>>> subDuelBuffers(
        subDuels, std::vector<std::vector<std::int32_t>>(
                      DataBuffers, std::vector<std::int32_t>(BenchmarkDataCount + DataPlaces)));
    std::vector<std::vector<double>> subDuelBlockLogs(subDuels);

    const std::int64_t start = clock.MonotonicNanoseconds();
    auto state = static_cast<std::uint32_t>(start);
    TLogInterval interval{0, std::numeric_limits<double>::infinity()};
    std::vector<std::int64_t> blockEnds;
    for (std::size_t blockIndex = 0;; ++blockIndex) {
        const std::size_t subDuel = blockIndex % subDuels;
        std::vector<std::int32_t>& buffer = subDuelBuffers[subDuel][DrawRandom(state, DataBuffers)];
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
            subDuelBlockLogs[subDuel].push_back(std::log(result.BlockRatios.back()));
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
                          SubDuelHalfWidth(subDuelBlockLogs, interval.Mean),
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

    // No ratio is better than a ratio of 1 that nothing measured.
    if (result.BlockRatios.empty())
        throw KestleError("The duel of " + first.Name + " against " + second.Name +
                          " measured nothing in " +
                          FixedText(static_cast<double>(result.Nanoseconds) / 1e9, 1) +
                          " s: no round of its blocks gave slices to compare.");
    result.Ratio = std::exp(interval.Mean);
    result.Lower = std::exp(interval.Mean - interval.HalfWidth);
    result.Upper = std::exp(interval.Mean + interval.HalfWidth);
    result.Verdict = DuelVerdictOf(result.Lower, result.Upper);
    return result;
}
