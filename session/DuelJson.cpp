/*
 * Turns a finished duel and its settings into the text of a JSON document. Figures go through
 * JsonNumber, and the readable line and the pair's comparison come from the same functions that
 * serve the text output. The settings passed in must be those the duel ran with, because targets,
 * passes and stretch length are taken from them and not from the result.
 */
#include "session/Duel.h"

#include "record/JsonDocument.h"
#include "session/DuelTexts.h"

#include <cmath>

namespace {

constexpr int JsonFormatVersion = 1;

// The switch has no default, so a compiler can warn about an enumerator without a key. A value
// outside the enumerators reads as too close to tell.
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

std::string DuelJson(const TDuelResult& result, const TDuelSettings& settings) {
    TJson blockRatios = TJson::array();
    for (double ratio : result.BlockRatios)
        blockRatios.push_back(JsonNumber(ratio));
    // Without an interval both bounds are null, not 0 and null.
    const bool bounded = std::isfinite(result.Upper);
    // Nanoseconds become fractional seconds: 2'500'000'000 is written as 2.5. The two verdicts
    // have separate sources, the duel's stored one and the one DuelComparison derives from the
    // ratio and its interval.
    const TJson document = {
        {"format", "kestle-bv duel"},
        {"version", JsonFormatVersion},
        {"first", result.FirstName},
        {"second", result.SecondName},
        {"placement", PlacementName(result.Placement)},
        // As linked, "placement" leaves open where the linker put the block.
        {"blockOffsetMod64", result.BlockLineOffset},
        {"ratio", JsonNumber(result.Ratio)},
        {"timed", "best slices"},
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
