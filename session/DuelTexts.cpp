/*
 * Words a duel for people: a progress text while it runs and one result line at its end. The
 * result line takes its closing verdict from DuelComparison, which recasts the ratio, its interval
 * and the number of blocks as a general comparison.
 */
#include "session/DuelTexts.h"

#include "record/ExportTexts.h"

#include <cmath>

namespace {

std::string VerdictText(const TDuelResult& result) {
    return VerdictSentence(DuelComparison(result), result.FirstName, result.SecondName);
}

std::string SecondsText(std::int64_t nanoseconds) {
    return FixedText(static_cast<double>(nanoseconds) / 1e9, 1);
}

} // namespace

// The duel's ratio as a comparison of the pair, its blocks the samples.
TComparison DuelComparison(const TDuelResult& result) {
    // A bound that is not finite means the duel has no interval; the comparison then gets an empty
    // one instead of unusable limits.
    std::optional<std::pair<double, double>> interval;
    if (std::isfinite(result.Upper))
        interval.emplace(result.Lower, result.Upper);
    return IntervalComparison(result.Ratio, interval, static_cast<int>(result.BlockRatios.size()),
                              "block");
}

std::string DuelProgressText(const TDuelProgress& progress, const TDuelSettings& settings) {
    // One block after 3'400'000'000 ns with a limit of 60 s starts the text as "1 block, 3.4 of 60
    // s: ".
    std::string text =
        std::to_string(progress.Blocks) + (progress.Blocks == 1 ? " block, " : " blocks, ") +
        SecondsText(progress.Nanoseconds) + " of " +
        FixedText(static_cast<double>(settings.TimeLimitNanoseconds) / 1e9, 0) + " s: ";
    // Half widths are fractions, so 0.0123 shows as 1.23%.
    text += std::isfinite(progress.HalfWidth)
                ? "interval " + FixedText(progress.HalfWidth * 100, 2) + "% either side"
                : std::string("no interval yet");
    return text + ", target " + FixedText(settings.TargetHalfWidth * 100, 1) + "%";
}

std::string DuelLine(const TDuelResult& result, const TDuelSettings& settings) {
    // Rounds are counted over all blocks: 12 blocks of 50 rounds give 600.
    const auto rounds = result.BlockRatios.size() * static_cast<std::size_t>(result.RoundsPerBlock);
    std::string line = result.FirstName + " against " + result.SecondName;
    if (result.Placement != TBlockPlacement::bpAsLinked)
        line += ", block at " + PlacementName(result.Placement);
    line += ": time ratio of best slices " + FixedText(result.Ratio, 4) + " (95% interval " +
            FixedText(result.Lower, 4) + "-" + FixedText(result.Upper, 4) + "), " +
            std::to_string(rounds) + " rounds in " + std::to_string(result.BlockRatios.size()) +
            " blocks, " + SecondsText(result.Nanoseconds) + " s: " + VerdictText(result);
    if (!result.ReachedTarget)
        line += "; the interval did not narrow to " + FixedText(settings.TargetHalfWidth * 100, 1) +
                "% either side in time";
    return line;
}
