#pragma once
#include "judge/Statistics.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The verdict of a pair: is the first faster than the second, and by how
// much. One rule for every place that compares two samples (the Insight
// window's copies and ranking, the Compare window's cells, --compare and
// the duel), and one wording.

// A difference whose interval lies within this share either way is a tie.
constexpr double TieMargin = 0.03;
// The share of the differences called real that may be noise, over the
// tests of one question (the pairs of one implementation's copies, the
// neighbours of the ranking, the cells of a comparison). Bonferroni's bound,
// much stricter, missed a copy that crosses a line in 2 of 5 Bench Tests
// where two of its runs met a slow host.
constexpr double FalseDiscoveryRate = 0.05;
// The difference that the runs needed are counted for.
constexpr double DifferenceToShow = 0.05;

enum class TPairVerdict {
    pvFaster,         // the first is faster, found in its family
    pvSlower,         // the first is slower, found in its family
    pvTie,            // the interval lies within the tie margin either way
    pvTooCloseToTell, // runs enough for a difference to show, and none did
    pvTooFewRuns,     // even runs wholly apart could not show a difference
};

// Two samples compared by a rank test, then judged within the family of
// tests of one question.
struct TComparison {
    double U = 0;           // Mann-Whitney U of the first sample
    double PValue = 1;      // two-sided, of this test alone
    double EffectSize = 0;  // rank-biserial correlation, -1 to 1; positive: first is slower
    double MedianRatio = 1; // median of the first over median of the second
    // How many times the first's runs take the second's, with its 95% interval.
    TRatioEstimate Shift;
    int FirstRuns = 0, SecondRuns = 0;
    // The runs' spread: the standard deviation of their logarithms about
    // each sample's mean, pooled; absent where no sample has two runs.
    std::optional<double> Spread;
    // Every run of one lies beyond every run of the other.
    bool WhollyApart = false;

    // Judged with the family:
    int FamilySize = 1; // the tests that could take part in it
    bool Found = false; // a difference by the Benjamini-Hochberg procedure
    // Runs as far apart as these counts allow would have been found, the
    // family's other tests as they are.
    bool CouldShow = false;
    // The interval the verdict rests on, adjusted for the family: of
    // 1 - R q / m for one of R findings among m tests (the false coverage
    // rate q), else of 1 - q / m. Absent where the runs are too few for one.
    std::optional<std::pair<double, double>> FamilyInterval;
    double FamilyConfidence = 0.95;
    TPairVerdict Verdict = TPairVerdict::pvTooFewRuns;
    // Runs of each from which runs wholly apart are found in the family.
    int RunsOfEachToShow = 0;
    // Runs of each from which a difference of DifferenceToShow can show,
    // where the runs spread as these do; RunsOfEachToShow without a spread.
    int RunsOfEachNeeded = 0;
    // What a sample counts: "run" (or "block" for a duel).
    std::string_view Unit = "run";

    TCountedSample FirstSample, SecondSample;
};

// A comparison of the first sample against the second, judged alone until
// JudgeFamily judges it with others.
TComparison CompareSamples(const TCountedSample& first, const TCountedSample& second);
TComparison CompareSamples(const std::vector<double>& first, const std::vector<double>& second);

// Judges the comparisons of one question together, by Benjamini-Hochberg
// at the false discovery rate; `questions`: how many tests the question has
// once every sample has runs, which sets the runs needed. A test whose runs
// are too few ever to reach the rate takes no part: it could add no
// discovery, only make the others' bounds stricter.
void JudgeFamily(const std::vector<TComparison*>& comparisons, int questions);

// Runs of each sample from which two samples wholly apart are found
// different at the first rank of a family of `familySize` tests.
int RunsOfEachToShow(int familySize);

// The one rule: a tie where the interval lies within the tie margin either
// way; else faster or slower where found; else too close to tell where a
// difference could have shown; else too few runs.
TPairVerdict PairVerdictOf(double ratio, const std::optional<std::pair<double, double>>& interval,
                           bool found, bool couldShow);

// The verdict of a ratio measured with its interval alone, as a duel
// measures it: found where the interval leaves out 1, able to show
// anything where there is an interval.
TComparison IntervalComparison(double ratio,
                               const std::optional<std::pair<double, double>>& interval,
                               int samples, std::string_view unit);

// Whether the verdict finds a difference.
bool Differs(const TComparison& comparison);

// Too few runs, but every run of one ahead of every run of the other, by at
// least the tie margin: the texts say so, and how many runs would confirm it.
bool AheadInEveryRun(const TComparison& comparison);

// The verdict as the exports name it: "differs", "tie", "too close to tell"
// or "too few runs".
std::string_view VerdictKey(TPairVerdict verdict);

// The verdict of the first against the second without their names, as a
// table cell gives it: "7.1% slower (1.5-14.0%)", "a tie (-1.0% to 2.0%,
// within the 3% margin)", "too close to tell after 7 runs each (not
// significant after 6 comparisons)", "too few runs: 5 of each needed", or
// "ahead by 75% in each of 4 runs against 4; 5 runs of each would confirm
// it". A percentage is how much longer the slower takes than the faster.
std::string VerdictPhrase(const TComparison& comparison, std::string_view decimalSeparator = ".");

// What a tie or a pair too close to tell rests on, for a line that names
// the verdict itself: "-1.9% to 1.4%, within the 3% margin", "not
// significant after 6 comparisons", "-4.2% to 11.5%"; the phrase for others.
std::string VerdictGrounds(const TComparison& comparison, std::string_view decimalSeparator = ".");

// The verdict as a sentence that names which is faster: "copy c is 7.1%
// slower than copy a (1.5-14.0%)", "copy c and copy a are a tie (...)",
// "too few runs to tell copy c from copy a: 5 of each needed", "Max_A is
// ahead of Max_B by 75% in each of 4 runs against 4; 5 runs of each would
// confirm it".
std::string VerdictSentence(const TComparison& comparison, std::string_view first,
                            std::string_view second, std::string_view decimalSeparator = ".");

// "a tie: the interval within 3% either way", for headings and legends.
std::string TieMarginText(std::string_view decimalSeparator = ".");
