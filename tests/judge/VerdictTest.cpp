/*
 * Pins the verdict on a pair of timing samples together with its two wordings, a short phrase and
 * a sentence naming both copies. Each case passes its two samples through CompareSamples, then
 * JudgeFamily weighs the result beside filler comparisons that find nothing, so only the family
 * size makes the judgement stricter. The wordings are taken from the comparison after that step,
 * because the same runs can be a clear difference alone and too close to tell among six. The texts
 * are compared character for character, so a change of rounding or wording fails here as well as a
 * change of verdict.
 */
#include "judge/Verdict.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Four runs against four that interleave: a test of the family that finds
// nothing (p = 0.89), only making the others' bounds stricter.
TComparison NullComparison() {
    // No value occurs on both sides. Of the 16 pairings the first sample is larger in 6: 1.02
    // exceeds one value, 1.04 two and 1.06 three, close to the 8 of an even split.
    return CompareSamples(std::vector<double>{1.00, 1.02, 1.04, 1.06},
                          std::vector<double>{1.01, 1.03, 1.05, 1.07});
}

// The pair judged in a family of `familySize` tests, the others finding nothing.
TComparison Judged(const std::vector<double>& first, const std::vector<double>& second,
                   int familySize) {
    // The family holds the address of this local, so whatever JudgeFamily writes lands here and
    // leaves with the returned copy.
    TComparison pair = CompareSamples(first, second);
    // A family of 1 makes this vector empty and the pair stands alone; familySize must be at least
    // 1, or the subtraction goes negative and the cast makes it huge. The vector gets its full
    // size at once, so the addresses taken below stay valid.
    std::vector<TComparison> others(static_cast<std::size_t>(familySize - 1), NullComparison());
    std::vector<TComparison*> family{&pair};
    // Taken by reference, since the address of a loop copy would dangle once the loop moved on.
    for (TComparison& other : others)
        family.push_back(&other);
    JudgeFamily(family, familySize);
    return pair;
}

// Parentheses matter in the body: they ask for `count` equal elements, where braces would be read
// as a list of two values.
std::vector<double> Repeated(double value, int count) {
    return std::vector<double>(static_cast<std::size_t>(count), value);
}

} // namespace

// The recorded cases, each with one verdict and one text: the phrase a
// table cell gives and the sentence that names the two.
TEST(PairVerdictTest, RecordedCasesGiveOneVerdictAndOneText) {
    // First is the sample the phrase speaks about and Second the one it is measured against. What
    // only labels a failure.
    struct TCase {
        const char* What;
        std::vector<double> First, Second;
        int FamilySize;
        TPairVerdict Verdict;
        const char* Phrase;
        const char* Sentence;
    };
    // The run counts agree with a two-sided rank test at 0.05 shared over the family. Three runs
    // against three, wholly apart, give 2 of 20 orderings, 0.1, which is too many; four give 2 of
    // 70, 0.029, enough alone. Among six pairs the limit is 0.05 / 6 = 0.0083, so five are needed:
    // 2 of 252, 0.0079. The same limit turns p = 0.011 from a finding into too close to tell. A
    // tie needs the whole interval inside 3% either way, not just close medians.
    const TCase cases[] = {
        {"medians under 3% apart, an interval to 11.5%: no tie",
         {1.00, 1.10, 0.96, 1.05, 0.98, 1.12, 0.95},
         {1.00, 0.97, 1.04, 0.99, 1.06, 0.96, 1.02},
         1,
         TPairVerdict::pvTooCloseToTell,
         "too close to tell after 7 runs each (-5.7% to 9.8%)",
         "copy c and copy a are too close to tell after 7 runs each (-5.7% to 9.8%)"},
        {"a copy 7.1% slower at p = 0.04 among 24 cells",
         {1.071, 1.00, 1.13, 1.09, 1.05, 1.12, 1.08},
         {1.00, 0.98, 1.03, 1.01, 1.06, 0.97, 1.02},
         24,
         TPairVerdict::pvTooCloseToTell,
         "too close to tell after 7 runs each (not significant after 24 comparisons)",
         "copy c and copy a are too close to tell after 7 runs each (not significant after 24 "
         "comparisons)"},
        {"three runs of 600 ms against three of 610 ms, alone", Repeated(610, 3), Repeated(600, 3),
         1, TPairVerdict::pvTooFewRuns, "too few runs: 4 of each needed",
         "too few runs to tell copy c from copy a: 4 of each needed"},
        {"the same among the six pairs of four copies", Repeated(610, 3), Repeated(600, 3), 6,
         TPairVerdict::pvTooFewRuns, "too few runs: 5 of each needed",
         "too few runs to tell copy c from copy a: 5 of each needed"},
        {"1.004 against 1.758 ns per call, 4 runs against 4 wholly apart, five neighbours",
         {1.004, 1.003, 1.006, 1.002},
         {1.758, 1.760, 1.755, 1.762},
         5,
         TPairVerdict::pvTooFewRuns,
         "ahead by 75.2% in each of 4 runs against 4; 5 runs of each would confirm it",
         "copy c is ahead of copy a by 75.2% in each of 4 runs against 4; 5 runs of each would "
         "confirm it"},
        {"best slices spread 16-22%, three runs of each",
         {1.00, 1.18, 1.09},
         {1.05, 1.24, 0.96},
         6,
         TPairVerdict::pvTooFewRuns,
         "too few runs: 127 of each needed",
         "too few runs to tell copy c from copy a: 127 of each needed"},
        {"7 runs against 7, p = 0.011: found alone, with its 95% interval",
         {1.071, 1.035, 1.13, 1.09, 1.045, 1.12, 1.015},
         {1.00, 0.98, 1.03, 1.01, 1.06, 0.97, 1.02},
         1,
         TPairVerdict::pvSlower,
         "6.0% slower (1.5-11.2%)",
         "copy c is 6.0% slower than copy a (1.5-11.2%)"},
        {"the same among six pairs: not beside an interval that leaves out no difference",
         {1.071, 1.035, 1.13, 1.09, 1.045, 1.12, 1.015},
         {1.00, 0.98, 1.03, 1.01, 1.06, 0.97, 1.02},
         6,
         TPairVerdict::pvTooCloseToTell,
         "too close to tell after 7 runs each (not significant after 6 comparisons)",
         "copy c and copy a are too close to tell after 7 runs each (not significant after 6 "
         "comparisons)"},
        {"a clear difference: every run a quarter slower",
         {1.25, 1.26, 1.24, 1.27, 1.25, 1.26, 1.25},
         {1.00, 1.01, 0.99, 1.02, 1.00, 1.01, 1.00},
         6,
         TPairVerdict::pvSlower,
         "25.0% slower (22.8-27.0%)",
         "copy c is 25.0% slower than copy a (22.8-27.0%)"},
        {"the same the other way round",
         {1.00, 1.01, 0.99, 1.02, 1.00, 1.01, 1.00},
         {1.25, 1.26, 1.24, 1.27, 1.25, 1.26, 1.25},
         1,
         TPairVerdict::pvFaster,
         "25.0% faster (23.8-26.3%)",
         "copy a is 25.0% slower than copy c (23.8-26.3%)"},
        {"twenty runs of each a thousandth apart: a tie",
         {1.000, 1.001, 1.002, 1.003, 1.004, 1.005, 1.006, 1.007, 1.008, 1.009,
          1.010, 1.011, 1.012, 1.013, 1.014, 1.015, 1.016, 1.017, 1.018, 1.019},
         {1.001, 1.002, 1.003, 1.004, 1.005, 1.006, 1.007, 1.008, 1.009, 1.010,
          1.011, 1.012, 1.013, 1.014, 1.015, 1.016, 1.017, 1.018, 1.019, 1.020},
         1,
         TPairVerdict::pvTie,
         "a tie (-0.5% to 0.3%, within the 3% margin)",
         "copy c and copy a are a tie (-0.5% to 0.3%, within the 3% margin)"},
    };
    for (const TCase& c : cases) {
        const TComparison pair = Judged(c.First, c.Second, c.FamilySize);
        EXPECT_EQ(pair.Verdict, c.Verdict) << c.What;
        EXPECT_EQ(VerdictPhrase(pair), c.Phrase) << c.What;
        // First is called copy c and Second copy a. The sentence makes the slower copy its
        // subject, so when First is faster the names change places, and both texts give 25.0%
        // because 1.25 is measured against 1.00 either way.
        EXPECT_EQ(VerdictSentence(pair, "copy c", "copy a"), c.Sentence) << c.What;
    }
}
