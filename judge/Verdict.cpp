/*
 * Judges whether one of two timing samples is faster than the other and puts the answer into
 * words. CompareSamples measures a pair (rank test, ratio with interval, spread) and has
 * JudgeFamily judge it alone; a caller with several pairs on one question then passes them to
 * JudgeFamily together, which overwrites the family fields and the verdict. IntervalComparison
 * starts instead from a ratio measured elsewhere. Both routes end in PairVerdictOf, so the rule is
 * one, and the text functions only read the finished TComparison, sharing helpers so that phrase,
 * grounds and sentence agree.
 */
#include "judge/Verdict.h"

#include "record/ExportTexts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// The share of trials in which a difference of DifferenceToShow is to show
// from the runs needed.
constexpr double PowerToShow = 0.8;
// The confidence of a comparison's own interval.
constexpr double Confidence95 = 0.95;
// How much of the t test's power the rank test keeps where runs spread
// normally: 3 / pi.
constexpr double RankTestEfficiency = 0.955;

// Writes each value out as often as it was counted, since Median takes plain values: {10 x 3, 20 x
// 1} becomes 10, 10, 10, 20.
double MedianOf(const TCountedSample& sample) {
    std::vector<double> values;
    for (const auto& [value, count] : sample)
        values.insert(values.end(), static_cast<std::size_t>(count), value);
    return Median(std::move(values));
}

// Pools the squared deviations of both samples about their own means, so that a gap between the
// samples does not count as spread. Logarithms make the result relative: 0.05 means runs that
// scatter by about 5%, whatever their size.
std::optional<double> SpreadOf(const TCountedSample& first, const TCountedSample& second) {
    double squares = 0;
    std::uint64_t degrees = 0;
    for (const TCountedSample* sample : {&first, &second}) {
        double sum = 0;
        std::uint64_t size = 0;
        // Values of zero or less have no logarithm; they are left out of the size here and of the
        // squares below, so the two loops must keep the same condition.
        for (const auto& [value, count] : *sample)
            if (value > 0) {
                sum += static_cast<double>(count) * std::log(value);
                size += count;
            }
        // A single run says nothing of spread and would add no degree of freedom, so the other
        // sample alone may supply the figure.
        if (size < 2)
            continue;
        const double mean = sum / static_cast<double>(size);
        for (const auto& [value, count] : *sample)
            if (value > 0)
                squares += static_cast<double>(count) * (std::log(value) - mean) *
                           (std::log(value) - mean);
        // One degree is spent on each sample's mean: samples of 7 and 5 runs give 6 + 4 = 10.
        degrees += size - 1;
    }
    if (degrees == 0)
        return std::nullopt;
    return std::sqrt(squares / static_cast<double>(degrees));
}

// True only where the ranges neither overlap nor touch: 10 to 12 against 12 to 14 is not wholly
// apart.
bool WhollyApart(const TCountedSample& first, const TCountedSample& second) {
    // Without values, the iterators dereferenced below would point at the end.
    if (first.empty() || second.empty())
        return false;
    const auto [firstLow, firstHigh] = std::minmax_element(first.begin(), first.end());
    const auto [secondLow, secondHigh] = std::minmax_element(second.begin(), second.end());
    return firstLow->first > secondHigh->first || firstHigh->first < secondLow->first;
}

// From the spread seen: runs of each for which the difference to show,
// between runs that spread so, is found at that bound in most trials.
int RunsNeeded(const std::optional<double>& spread, int familySize) {
    // However small the spread, a rank test cannot find a difference with fewer runs than this, so
    // it is the least answer, and the only one where no spread is known.
    const int floor = RunsOfEachToShow(familySize);
    if (!spread)
        return floor;
    const double bound = FalseDiscoveryRate / std::max(1, familySize);
    // The usual sample size formula for two means, on the logarithmic scale: the first quantile
    // guards against false findings, the second gives the power. For a family of one they are
    // 1.960 + 0.842 = 2.802.
    const double quantiles = NormalQuantile(1 - bound / 2) + NormalQuantile(PowerToShow);
    const double shift = std::log(1 + DifferenceToShow);
    // With a spread of 0.05 and a family of one: 2 * 2.802^2 * 0.05^2 / 0.0488^2 is about 16.5,
    // divided by 0.955 about 17.3, so 18 runs of each unless the floor is higher. Twice the spread
    // takes four times the runs.
    const double runs =
        2 * quantiles * quantiles * *spread * *spread / (shift * shift) / RankTestEfficiency;
    return std::max(floor, static_cast<int>(std::ceil(runs)));
}

// A missing interval counts as leaving out 1, so that it cannot overrule a finding of the rank
// test; a caller that has only the interval must check for it first. A bound of exactly 1 does not
// leave 1 out.
bool LeavesOutOne(const std::optional<std::pair<double, double>>& interval) {
    return !interval || interval->first > 1 || interval->second < 1;
}

std::string Percent(double share, std::string_view separator) {
    return FixedText(100 * share, 1, separator) + "%";
}

// How far an interval of a ratio lies from 1: "0.8-2.1%" or "-0.5% to 4.8%".
std::string IntervalPercent(double lower, double upper, std::string_view separator) {
    // The short form with a hyphen is used only where neither figure can be negative, as a minus
    // sign next to the hyphen would be hard to read. An interval wholly below 1 takes the long
    // form too: 0.95 to 0.98 gives "-5.0% to -2.0%".
    if (lower >= 1)
        return FixedText(100 * (lower - 1), 1, separator) + "-" + Percent(upper - 1, separator);
    return Percent(lower - 1, separator) + " to " + Percent(upper - 1, separator);
}

// The slower's time over the faster's, with its interval in the same terms.
struct TSlowerShare {
    bool FirstSlower;
    double Ratio;
    std::optional<std::pair<double, double>> Interval;
};

// Turns the comparison round where the first is the faster, so the texts always speak of a ratio
// of 1 or more. A ratio of exactly 1 counts the first as the slower, as PairVerdictOf does.
TSlowerShare SlowerShare(const TComparison& comparison) {
    const double ratio = comparison.Shift.Ratio;
    const auto& interval = comparison.FamilyInterval;
    if (ratio >= 1)
        return {true, ratio, interval};
    // The reciprocal swaps the bounds: 0.8 with 0.75 to 0.9 becomes 1.25 with 1.11 to 1.33.
    TSlowerShare share{false, 1 / ratio, std::nullopt};
    if (interval)
        share.Interval.emplace(1 / interval->second, 1 / interval->first);
    return share;
}

std::string Plural(int count, std::string_view unit) {
    return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
}

// "after 7 runs each", "after 7 and 5 runs".
std::string AfterRuns(const TComparison& comparison) {
    if (comparison.FirstRuns == comparison.SecondRuns)
        return "after " + Plural(comparison.FirstRuns, comparison.Unit) + " each";
    return "after " + std::to_string(comparison.FirstRuns) + " and " +
           Plural(comparison.SecondRuns, comparison.Unit);
}

std::string MarginText(std::string_view separator) {
    return FixedText(100 * TieMargin, 0, separator) + "%";
}

// Needs a FamilyInterval, which it reads unchecked. PairVerdictOf gives a tie only where there is
// one, so call this for that verdict alone.
std::string TieGrounds(const TComparison& comparison, std::string_view separator) {
    const auto [lower, upper] = *comparison.FamilyInterval;
    return IntervalPercent(lower, upper, separator) + ", within the " + MarginText(separator) +
           " margin";
}

// In a family of several tests the number of comparisons is the reason given, even where an
// interval exists; the interval speaks only for a pair judged alone.
std::string TooCloseGrounds(const TComparison& comparison, std::string_view separator) {
    if (comparison.FamilySize > 1)
        return "not significant after " + std::to_string(comparison.FamilySize) + " comparisons";
    if (comparison.FamilyInterval)
        return IntervalPercent(comparison.FamilyInterval->first, comparison.FamilyInterval->second,
                               separator);
    return "no interval yet";
}

std::string TiePhrase(const TComparison& comparison, std::string_view separator) {
    return "a tie (" + TieGrounds(comparison, separator) + ")";
}

std::string TooClosePhrase(const TComparison& comparison, std::string_view separator) {
    return "too close to tell " + AfterRuns(comparison) + " (" +
           TooCloseGrounds(comparison, separator) + ")";
}

// "by 75% in each of 4 runs against 4; 5 runs of each would confirm it",
// the faster's runs first.
std::string GapClause(const TComparison& comparison, std::string_view separator) {
    // The ratio names the slower, and the run counts are picked to match, so the faster's count
    // comes first whichever sample it was.
    const TSlowerShare share = SlowerShare(comparison);
    const int fasterRuns = share.FirstSlower ? comparison.SecondRuns : comparison.FirstRuns;
    const int slowerRuns = share.FirstSlower ? comparison.FirstRuns : comparison.SecondRuns;
    return "by " + Percent(share.Ratio - 1, separator) + " in each of " +
           Plural(fasterRuns, comparison.Unit) + " against " + std::to_string(slowerRuns) + "; " +
           Plural(comparison.RunsOfEachToShow, comparison.Unit) + " of each would confirm it";
}

// Gives nothing where no need was worked out, as for a comparison from IntervalComparison, which
// leaves the count at 0. Without a spread the number is only the floor of RunsNeeded, hence "at
// least".
std::string NeededText(const TComparison& comparison) {
    if (comparison.RunsOfEachNeeded == 0)
        return "";
    return ": " + std::string(comparison.Spread ? "" : "at least ") +
           std::to_string(comparison.RunsOfEachNeeded) + " of each needed";
}

std::string UnitsPlural(const TComparison& comparison) {
    return std::string(comparison.Unit) + "s";
}

} // namespace

// Tries equal sample sizes upward until the smallest p-value they can reach meets the bound; a
// family of 5 has to reach 0.05 / 5 = 0.01. The loop ends because that p-value falls as runs are
// added. A family size below 1 is treated as 1, which also avoids a division by zero.
int RunsOfEachToShow(int familySize) {
    // The Benjamini-Hochberg bound of the family's first rank.
    const double bound = FalseDiscoveryRate / std::max(1, familySize);
    int runs = 1;
    while (SmallestTwoSidedP(static_cast<std::size_t>(runs), static_cast<std::size_t>(runs)) >
           bound)
        ++runs;
    return runs;
}

TComparison CompareSamples(const TCountedSample& first, const TCountedSample& second) {
    const TRankTest test = MannWhitneyU(first, second);
    TComparison comparison;
    comparison.U = test.U;
    comparison.PValue = test.PValue;
    comparison.EffectSize = test.EffectSize;
    const double secondMedian = MedianOf(second);
    // The ratio stays at a neutral 1 where the second median is zero or less, for instance to
    // avoid dividing by zero.
    comparison.MedianRatio = secondMedian > 0 ? MedianOf(first) / secondMedian : 1;
    comparison.Shift = HodgesLehmannRatio(first, second);
    comparison.FirstRuns = static_cast<int>(SampleSize(first));
    comparison.SecondRuns = static_cast<int>(SampleSize(second));
    comparison.Spread = SpreadOf(first, second);
    comparison.WhollyApart = WhollyApart(first, second);
    // The samples are kept because JudgeFamily may have to work out the interval again at another
    // confidence.
    comparison.FirstSample = first;
    comparison.SecondSample = second;
    // Must come last: it reads the run counts, the spread, the p-value, the ratio and the samples
    // set above.
    JudgeFamily({&comparison}, 1);
    return comparison;
}

TComparison CompareSamples(const std::vector<double>& first, const std::vector<double>& second) {
    return CompareSamples(EachOnce(first), EachOnce(second));
}

// Works in three passes: reset every comparison and pick those able to reach the rate, judge these
// against each other, then set the verdict of all. It can be called again on the same comparisons
// with a new family, since the results it bases verdicts on are reset first.
void JudgeFamily(const std::vector<TComparison*>& comparisons, int questions) {
    std::vector<TComparison*> family;
    for (TComparison* comparison : comparisons) {
        comparison->Found = comparison->CouldShow = false;
        comparison->FamilyInterval.reset();
        // The runs to ask for depend on the questions planned, not on the tests that take part
        // now, so the advice does not shift as more samples get their runs.
        comparison->RunsOfEachToShow = RunsOfEachToShow(questions);
        comparison->RunsOfEachNeeded = RunsNeeded(comparison->Spread, questions);
        // A comparison left out here keeps Found and CouldShow false and has no interval, which
        // makes its verdict too few runs below.
        if (SmallestTwoSidedP(static_cast<std::size_t>(comparison->FirstRuns),
                              static_cast<std::size_t>(comparison->SecondRuns)) <=
            FalseDiscoveryRate)
            family.push_back(comparison);
    }
    std::vector<double> pValues;
    for (const TComparison* comparison : family)
        pValues.push_back(comparison->PValue);
    const std::vector<bool> found = BenjaminiHochberg(pValues, FalseDiscoveryRate);
    const auto tests = static_cast<double>(family.size());
    const auto findings = static_cast<double>(std::count(found.begin(), found.end(), true));
    for (std::size_t k = 0; k < family.size(); ++k) {
        TComparison& comparison = *family[k];
        comparison.Found = found[k];
        // Replaces only this test's p-value by the smallest its run counts allow and runs the
        // procedure again. If even that is not found, the counts are too small for this family,
        // and the verdict is too few runs rather than too close to tell.
        std::vector<double> atBest = pValues;
        atBest[k] = SmallestTwoSidedP(static_cast<std::size_t>(comparison.FirstRuns),
                                      static_cast<std::size_t>(comparison.SecondRuns));
        comparison.CouldShow = BenjaminiHochberg(atBest, FalseDiscoveryRate)[k];
        // With 2 findings among 6 tests, a found one gets 1 - 2 * 0.05 / 6 = 98.3% and another 1 -
        // 0.05 / 6 = 99.2%.
        comparison.FamilyConfidence =
            1 - (found[k] ? findings : 1) * FalseDiscoveryRate / std::max(1.0, tests);
        // At 95% the interval is the one the comparison has: a family of one,
        // or one finding among twenty. Large samples make every other dear.
        comparison.FamilyInterval =
            std::abs(comparison.FamilyConfidence - Confidence95) < 1e-12
                ? comparison.Shift.Interval
                : HodgesLehmannRatio(comparison.FirstSample, comparison.SecondSample,
                                     comparison.FamilyConfidence)
                      .Interval;
    }
    // A second loop over all comparisons, not just the family, so that those left out get a family
    // size and a verdict too. A finding counts only if its adjusted interval does not contain 1;
    // otherwise the verdict would contradict the interval printed beside it.
    for (TComparison* comparison : comparisons) {
        comparison->FamilySize = std::max<int>(1, static_cast<int>(family.size()));
        comparison->Verdict = PairVerdictOf(
            comparison->Shift.Ratio, comparison->FamilyInterval,
            comparison->Found && LeavesOutOne(comparison->FamilyInterval), comparison->CouldShow);
    }
}

TPairVerdict PairVerdictOf(double ratio, const std::optional<std::pair<double, double>>& interval,
                           bool found, bool couldShow) {
    // The tie is tested before the finding, so a real but tiny difference, say 1.01 to 1.02, is
    // still a tie. The lower limit is 1 / 1.03, about 0.971, rather than 0.97, so that swapping
    // the two samples gives the same answer.
    if (interval && interval->first >= 1 / (1 + TieMargin) && interval->second <= 1 + TieMargin)
        return TPairVerdict::pvTie;
    if (found)
        return ratio >= 1 ? TPairVerdict::pvSlower : TPairVerdict::pvFaster;
    return couldShow ? TPairVerdict::pvTooCloseToTell : TPairVerdict::pvTooFewRuns;
}

// No family is involved: the given interval stands as the family's, the family size stays 1 and
// the counts of runs needed stay 0, so the texts name no number of runs to add.
TComparison IntervalComparison(double ratio,
                               const std::optional<std::pair<double, double>>& interval,
                               int samples, std::string_view unit) {
    TComparison comparison;
    comparison.Shift = {ratio, interval};
    comparison.MedianRatio = ratio;
    comparison.FamilyInterval = interval;
    comparison.FirstRuns = comparison.SecondRuns = samples;
    comparison.Unit = unit;
    comparison.CouldShow = interval.has_value();
    // The check for an interval is needed because LeavesOutOne answers true without one.
    comparison.Found = interval && LeavesOutOne(interval);
    comparison.Verdict = PairVerdictOf(ratio, interval, comparison.Found, comparison.CouldShow);
    return comparison;
}

bool AheadInEveryRun(const TComparison& comparison) {
    // A gap within the tie margin may yet turn out a tie: more runs would not confirm it.
    const double ratio = comparison.Shift.Ratio;
    // Two runs of each are the least, as single runs that differ at all are trivially wholly
    // apart. A RunsOfEachToShow of 0 means none was worked out, and GapClause would have no number
    // to print.
    return comparison.Verdict == TPairVerdict::pvTooFewRuns && comparison.WhollyApart &&
           std::min(comparison.FirstRuns, comparison.SecondRuns) >= 2 &&
           comparison.RunsOfEachToShow > 0 && std::max(ratio, 1 / ratio) >= 1 + TieMargin;
}

bool Differs(const TComparison& comparison) {
    return comparison.Verdict == TPairVerdict::pvFaster ||
           comparison.Verdict == TPairVerdict::pvSlower;
}

std::string_view VerdictKey(TPairVerdict verdict) {
    switch (verdict) {
    case TPairVerdict::pvFaster:
    case TPairVerdict::pvSlower:
        return "differs";
    case TPairVerdict::pvTie:
        return "tie";
    case TPairVerdict::pvTooCloseToTell:
        return "too close to tell";
    case TPairVerdict::pvTooFewRuns:
        break;
    }
    return "too few runs";
}

std::string VerdictPhrase(const TComparison& comparison, std::string_view separator) {
    switch (comparison.Verdict) {
    case TPairVerdict::pvFaster:
    case TPairVerdict::pvSlower: {
        // The direction comes from the ratio, not from the verdict; the two agree because both
        // split at 1. The percentage is the slower's extra time, so a ratio of 0.8 reads "25.0%
        // faster", not 20%.
        const TSlowerShare share = SlowerShare(comparison);
        std::string phrase =
            Percent(share.Ratio - 1, separator) + (share.FirstSlower ? " slower" : " faster");
        if (share.Interval)
            phrase += " (" +
                      IntervalPercent(share.Interval->first, share.Interval->second, separator) +
                      ")";
        return phrase;
    }
    case TPairVerdict::pvTie:
        return TiePhrase(comparison, separator);
    case TPairVerdict::pvTooCloseToTell:
        return TooClosePhrase(comparison, separator);
    case TPairVerdict::pvTooFewRuns:
        break;
    }
    if (AheadInEveryRun(comparison))
        return std::string(SlowerShare(comparison).FirstSlower ? "behind " : "ahead ") +
               GapClause(comparison, separator);
    return "too few " + UnitsPlural(comparison) + NeededText(comparison);
}

std::string VerdictGrounds(const TComparison& comparison, std::string_view separator) {
    if (comparison.Verdict == TPairVerdict::pvTie)
        return TieGrounds(comparison, separator);
    if (comparison.Verdict == TPairVerdict::pvTooCloseToTell)
        return TooCloseGrounds(comparison, separator);
    // The other verdicts have no separate grounds, so their whole phrase is given.
    return VerdictPhrase(comparison, separator);
}

std::string VerdictSentence(const TComparison& comparison, std::string_view first,
                            std::string_view second, std::string_view separator) {
    const std::string both = std::string(first) + " and " + std::string(second) + " are ";
    switch (comparison.Verdict) {
    case TPairVerdict::pvFaster:
    case TPairVerdict::pvSlower: {
        const TSlowerShare share = SlowerShare(comparison);
        // Always worded as slower, with the names swapped to suit, so the percentage and its
        // interval keep the same meaning as in VerdictPhrase.
        std::string sentence = std::string(share.FirstSlower ? first : second) + " is " +
                               Percent(share.Ratio - 1, separator) + " slower than " +
                               std::string(share.FirstSlower ? second : first);
        if (share.Interval)
            sentence += " (" +
                        IntervalPercent(share.Interval->first, share.Interval->second, separator) +
                        ")";
        return sentence;
    }
    case TPairVerdict::pvTie:
        return both + TiePhrase(comparison, separator);
    case TPairVerdict::pvTooCloseToTell:
        return both + TooClosePhrase(comparison, separator);
    case TPairVerdict::pvTooFewRuns:
        break;
    }
    if (AheadInEveryRun(comparison)) {
        // Here the faster is named first, as GapClause puts the faster's runs first.
        const bool firstSlower = SlowerShare(comparison).FirstSlower;
        return std::string(firstSlower ? second : first) + " is ahead of " +
               std::string(firstSlower ? first : second) + " " + GapClause(comparison, separator);
    }
    return "too few " + UnitsPlural(comparison) + " to tell " + std::string(first) + " from " +
           std::string(second) + NeededText(comparison);
}

std::string TieMarginText(std::string_view separator) {
    return "a tie: the interval within " + MarginText(separator) + " either way";
}
