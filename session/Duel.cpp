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
#include <optional>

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

// Each side's fastest slice of a block or of a stretch of blocks, in ticks.
struct TBestSlices {
    double First = std::numeric_limits<double>::infinity();
    double Second = std::numeric_limits<double>::infinity();

    void Join(const TBestSlices& other) {
        First = std::min(First, other.First);
        Second = std::min(Second, other.Second);
    }
    bool Measured() const { return std::isfinite(First) && std::isfinite(Second); }
    double LogRatio() const { return std::log(First / Second); }
};

// The block's best slice of each side after the warm-up. A slice whose
// counter stepped back, as it may where the thread moved to a processor
// whose counter lags, has no time to go by: it is dropped, not taken as a
// slice of nearly 2^64 ticks.
TBestSlices BestSlicesOf(const std::vector<std::uint64_t>& stamps,
                         const std::vector<std::int32_t>& sides) {
    TBestSlices best;
    for (std::size_t k = WarmUpSlices; k + 1 < stamps.size(); ++k) {
        if (stamps[k + 1] <= stamps[k])
            continue;
        double& side = sides[k] == 0 ? best.First : best.Second;
        side = std::min(side, static_cast<double>(stamps[k + 1] - stamps[k]));
    }
    return best;
}

struct TLogInterval {
    double Mean, HalfWidth;
};

// A block as the interval sees it: the best slices, when it ended, and the
// sub-duel it was dealt to.
struct TDuelBlock {
    TBestSlices Best;
    std::int64_t End = 0;
    std::size_t SubDuel = 0;
};

// The stretch of consecutive blocks each block belongs to, each stretch
// lasting at least `stretch`; an unfinished last stretch joins the one before.
std::vector<std::size_t> StretchesOf(const std::vector<TDuelBlock>& blocks, std::int64_t stretch) {
    std::vector<std::size_t> stretchOf(blocks.size());
    std::size_t current = 0, firstOpen = 0;
    std::int64_t stretchStart = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        stretchOf[k] = current;
        if (blocks[k].End - stretchStart >= stretch) {
            ++current;
            firstOpen = k + 1;
            stretchStart = blocks[k].End;
        }
    }
    if (current > 0)
        for (std::size_t k = firstOpen; k < blocks.size(); ++k)
            stretchOf[k] = current - 1;
    return stretchOf;
}

// The log ratio of each stretch's best slices, of every block or of one
// sub-duel's.
std::vector<double> StretchLogs(const std::vector<TDuelBlock>& blocks,
                                const std::vector<std::size_t>& stretchOf,
                                std::optional<std::size_t> subDuel = std::nullopt) {
    std::vector<TBestSlices> stretches(stretchOf.empty() ? 0 : stretchOf.back() + 1);
    for (std::size_t k = 0; k < blocks.size(); ++k)
        if (!subDuel || blocks[k].SubDuel == *subDuel)
            stretches[stretchOf[k]].Join(blocks[k].Best);
    std::vector<double> logs;
    for (const TBestSlices& best : stretches)
        if (best.Measured())
            logs.push_back(best.LogRatio());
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

// The half width that the sub-duels' spread asks for: that of the
// distribution-free interval of their median, and of the t interval of their
// mean. Each sub-duel's log ratio is its mean over the same stretches; its
// best slices come from a sixth of the slices, so each side's lies no lower
// than the duel's and their ratio may lie off it, which is why only their
// spread counts and not where they lie.
double SubDuelHalfWidth(const std::vector<TDuelBlock>& blocks,
                        const std::vector<std::size_t>& stretchOf, std::size_t subDuels) {
    std::vector<double> logs;
    for (std::size_t subDuel = 0; subDuel < subDuels; ++subDuel)
        if (const std::vector<double> stretches = StretchLogs(blocks, stretchOf, subDuel);
            !stretches.empty())
            logs.push_back(IntervalOfLogs(stretches).Mean);
    if (logs.size() < 2)
        return 0;
    double halfWidth = IntervalOfLogs(logs).HalfWidth;
    if (const auto interval = MedianWithInterval(logs).Interval)
        halfWidth = std::max(halfWidth, (interval->second - interval->first) / 2);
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
    std::vector<TDuelBlock> blocks;

    const std::int64_t start = clock.MonotonicNanoseconds();
    auto state = static_cast<std::uint32_t>(start);
    TLogInterval interval{0, std::numeric_limits<double>::infinity()};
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
        const TBestSlices best = BestSlicesOf(stamps, sides);
        result.Nanoseconds = clock.MonotonicNanoseconds() - start;
        if (best.Measured()) {
            result.BlockRatios.push_back(best.First / best.Second);
            blocks.push_back({best, result.Nanoseconds, subDuel});
            const std::vector<std::size_t> stretchOf =
                StretchesOf(blocks, settings.StretchNanoseconds);
            const std::vector<double> logs = StretchLogs(blocks, stretchOf);
            result.Stretches = static_cast<int>(logs.size());
            interval = IntervalOfLogs(logs);
            // A few stretches that happen to agree say less than the blocks
            // within them: the interval is never narrower than the blocks'.
            interval.HalfWidth =
                std::max({interval.HalfWidth,
                          IntervalOfLogs(StretchLogs(blocks, StretchesOf(blocks, 0))).HalfWidth,
                          SubDuelHalfWidth(blocks, stretchOf, subDuels),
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
                          " s: no block gave slices of both to compare.");
    result.Ratio = std::exp(interval.Mean);
    result.Lower = std::exp(interval.Mean - interval.HalfWidth);
    result.Upper = std::exp(interval.Mean + interval.HalfWidth);
    result.Verdict = DuelVerdictOf(result.Lower, result.Upper);
    return result;
}
