/*
 * Checks how recorded benchmark runs become a snapshot of figures, verdicts on the copies of each
 * implementation, a ranking, warnings and a judgement on the cost of crossing a cache line. The
 * tests add runs with chosen figures to one records object, sometimes move the block or load
 * further copies, then take a snapshot and compare its values and exact texts. Runs of one copy
 * are pooled for the verdicts, and runs of several copies for the ranking. A snapshot shows the
 * state at the time it is taken, so the tests take a new one after each change.
 */
#include "judge/InsightModel.h"
#include "tests/support/FakeUserLocale.h"

#include <gtest/gtest.h>

namespace {

// The block at 48 modulo 64: the fourth ZRN copy (index 10) crosses a line.
constexpr std::uint32_t BlockAt48 = 0x08049030;
// These are positions in the candidate table, where each implementation has four neighbouring
// places for its copies a to d. Dividing by four gives the implementation's place among the
// verdicts: 8 to 11 belong to verdict 2.
constexpr int ZrnA = 8, ZrnB = 9, ZrnC = 10, ZrnD = 11;
constexpr int RtlA = 0, RtlB = 1, RtlD = 3;
constexpr int UlkA = 16, UlkB = 17, UlkC = 18, UlkD = 19;

// Makes a run of a built-in candidate whose other slice figures follow from the best one: an
// interference share of 0.03 and three ticks per nanosecond. The index is used to look up the
// table, so a loaded copy's index must not be passed here; LoadedRunOf sets it afterwards.
TRunRecord RunOf(int index, double bestSliceNs, std::int64_t milliseconds = 800) {
    TRunRecord run;
    run.CandidateIndex = index;
    run.CandidateName = std::string(CandidateTable[static_cast<std::size_t>(index)].DisplayName);
    run.Milliseconds = milliseconds;
    run.Slices = TSliceFigures{bestSliceNs, bestSliceNs * 1.02, 0.03, bestSliceNs * 3.0, 3.0};
    return run;
}

struct InsightModelTest : ::testing::Test {
    // Declared before Records because members are constructed in that order and Records is built
    // from it.
    TFakeUserLocale Locale;
    TInsightRecords Records{Locale, LineMapAt(BlockAt48)};

    // Adds one run for each figure, in the order given, so the calls of a test also settle the
    // sequence numbers of its runs.
    void AddRuns(int index, const std::vector<double>& bestSliceNs) {
        for (double figure : bestSliceNs)
            Records.Add(RunOf(index, figure));
    }
    // Takes a new snapshot at each call, so it reflects the runs added so far. A name without a
    // verdict gives a default one, and the caller's own checks then have to fail.
    TImplementationVerdict VerdictOf(std::string_view implementation) const {
        for (const TImplementationVerdict& verdict : Records.Snapshot().Verdicts)
            if (verdict.Implementation == implementation)
                return verdict;
        return {};
    }
};

// Best-slice figures (ns per call) as a Bench Test gives them for the ZRN copies:
// six or seven runs each, the copy that crosses a line about a quarter slower.
const std::vector<double> ZrnClearCopyRuns[] = {
    {0.362, 0.359, 0.371, 0.360, 0.365, 0.358, 0.361},
    {0.360, 0.366, 0.357, 0.362, 0.359, 0.368},
    {0.363, 0.358, 0.361, 0.370, 0.356, 0.364},
};
// The fastest of these runs, 0.441, is slower than the slowest clear one, 0.371, so each run here
// lies above each clear run. The median is (0.448 + 0.452) / 2 = 0.450.
const std::vector<double> ZrnCrossingCopyRuns = {0.448, 0.452, 0.441, 0.460, 0.447, 0.455};

TEST_F(InsightModelTest, WithoutRunsEveryCandidateHasItsPlaceAndNoFigures) {
    const TInsightSnapshot snapshot = Records.Snapshot();
    // Six implementations with four copies each; candidates are listed even before they have runs.
    // This must stop the test on failure, since the next line indexes the list.
    ASSERT_EQ(snapshot.Candidates.size(), 24u);
    const TCandidateInsight& zrnC = snapshot.Candidates[ZrnC];
    EXPECT_EQ(zrnC.Name, "Max_ZRN_IA32_1_c");
    EXPECT_EQ(zrnC.Implementation, "Max_ZRN_IA32_1");
    EXPECT_EQ(zrnC.Copy, 'c');
    // The copy lies 12 bytes into the block, so a block at 48 puts it at 60, with only 4 bytes
    // left in its line.
    EXPECT_EQ(zrnC.Placement.OffsetInLine, 60u);
    EXPECT_TRUE(zrnC.Placement.CrossesLine);
    EXPECT_EQ(zrnC.Runs, 0);
    EXPECT_FALSE(zrnC.Milliseconds);
    EXPECT_FALSE(zrnC.BestSliceNsPerCallMedian);

    ASSERT_EQ(snapshot.Verdicts.size(), 6u);
    EXPECT_EQ(snapshot.Verdicts[0].Kind, TVerdictKind::vkTooFewRuns);
    // Four copies make six pairs, and the strictest bound on a single pair is 0.05 / 6 = 0.0083.
    // Five runs against five, wholly apart, reach 2 / 252 = 0.0079; four against four reach only 2
    // / 70 = 0.029.
    EXPECT_EQ(snapshot.Verdicts[0].RunsOfEachToShow, 5);
    EXPECT_EQ(snapshot.Verdicts[0].Text, "Max_RTL_IA32_1: too few runs to tell its copies apart: "
                                         "at least 5 of each copy needed");
    EXPECT_TRUE(snapshot.Ranking.Entries.empty());
    EXPECT_EQ(snapshot.Ranking.WithoutRuns.size(), 6u);
    EXPECT_EQ(snapshot.Ranking.Conclusion, "No benchmark runs yet");
    EXPECT_TRUE(snapshot.Warnings.empty());
    EXPECT_FALSE(snapshot.Batch);
}

TEST_F(InsightModelTest, CandidateFiguresAreMediansOverItsRuns) {
    Records.Add(RunOf(ZrnA, 0.40, 830));
    Records.Add(RunOf(ZrnB, 0.50, 700));
    Records.Add(RunOf(ZrnA, 0.36, 812));
    // The zero would pull the median down to 0.36 if it counted; resetting the slices leaves a run
    // that has only its milliseconds.
    TRunRecord withoutSlices = RunOf(ZrnA, 0, 845);
    withoutSlices.Slices.reset();
    Records.Add(withoutSlices);

    const TInsightSnapshot snapshot = Records.Snapshot();
    const TCandidateInsight& zrnA = snapshot.Candidates[ZrnA];
    EXPECT_EQ(zrnA.Runs, 3);
    ASSERT_TRUE(zrnA.Milliseconds);
    // The runs of copy a took 830, 812 and 845 ms, with 830 in the middle. The 700 ms of copy b
    // must not enter, or the minimum would change.
    EXPECT_EQ(zrnA.Milliseconds->Median, 830);
    EXPECT_EQ(zrnA.Milliseconds->Min, 812);
    EXPECT_EQ(zrnA.Milliseconds->Max, 845);
    // Only the runs with slice figures count for them.
    EXPECT_DOUBLE_EQ(*zrnA.BestSliceNsPerCallMedian, 0.38);
    EXPECT_DOUBLE_EQ(*zrnA.InterferenceMedian, 0.03);
    // Three ticks per nanosecond make 1.20 and 1.08 ticks of the two runs with slices, and their
    // median is 1.14.
    EXPECT_DOUBLE_EQ(*zrnA.TicksPerCallMedian, 1.14);
    // The list of runs spans all candidates and includes the run without slices; numbering starts
    // at 1.
    ASSERT_EQ(snapshot.Runs.size(), 4u);
    EXPECT_EQ(snapshot.Runs[0].Sequence, 1);
    EXPECT_EQ(snapshot.Runs[3].Sequence, 4);
}

TEST_F(InsightModelTest, VerdictNamesTheCrossingCopyAsSlower) {
    AddRuns(ZrnA, ZrnClearCopyRuns[0]);
    AddRuns(ZrnB, ZrnClearCopyRuns[1]);
    AddRuns(ZrnC, ZrnCrossingCopyRuns);
    AddRuns(ZrnD, ZrnClearCopyRuns[2]);

    const TImplementationVerdict verdict = VerdictOf("Max_ZRN_IA32_1");
    EXPECT_EQ(verdict.Kind, TVerdictKind::vkCopiesDiffer);
    // Every pair of the four copies is compared, 4 x 3 / 2 = 6, and not just the crossing copy
    // against the others.
    ASSERT_EQ(verdict.Pairs.size(), 6u);
    ASSERT_TRUE(verdict.Largest);
    EXPECT_EQ(verdict.Largest->SlowerCopy, 'c');
    EXPECT_TRUE(verdict.Largest->SlowerCrossesLine);
    EXPECT_EQ(verdict.Largest->Test.U, 42); // 6 x 7: every run of c above every run of a
    EXPECT_EQ(verdict.Largest->Test.EffectSize, 1);
    // The interval of one of 3 findings among 6 tests: of 1 - 3 x 0.05 / 6.
    EXPECT_EQ(verdict.Text, "Max_ZRN_IA32_1: copy c (crosses a 64-byte line) is 24.5% slower "
                            "than copy a (21.8-27.1%)");
    // The clear copies among themselves differ by nothing beyond noise.
    for (const TCopyComparison& pair : verdict.Pairs)
        EXPECT_EQ(Differs(pair.Test), pair.SlowerCopy == 'c')
            << pair.SlowerCopy << " " << pair.FasterCopy;
}

// A run of a clear copy met a host a quarter slower, as slow as the copy that
// crosses a line (p = 0.015 against it, above Bonferroni's 0.05 / 6): that
// copy is still told apart from all three that do not cross.
TEST_F(InsightModelTest, VerdictSurvivesARunOnASlowHost) {
    // The run of 0.450 lies above three of copy c's six, so 3 of 36 pairs are out of order and p =
    // 14 / 924 = 0.015. As the third smallest of six p-values it is held against 3 x 0.05 / 6 =
    // 0.025, which it meets.
    AddRuns(ZrnA, {0.362, 0.359, 0.450, 0.360, 0.361, 0.358});
    AddRuns(ZrnB, ZrnClearCopyRuns[1]);
    AddRuns(ZrnC, ZrnCrossingCopyRuns);
    AddRuns(ZrnD, ZrnClearCopyRuns[2]);

    const TImplementationVerdict verdict = VerdictOf("Max_ZRN_IA32_1");
    EXPECT_EQ(verdict.Kind, TVerdictKind::vkCopiesDiffer);
    for (const TCopyComparison& pair : verdict.Pairs)
        EXPECT_EQ(Differs(pair.Test), pair.SlowerCopy == 'c')
            << pair.SlowerCopy << " " << pair.FasterCopy << " p " << pair.Test.PValue;
}

TEST_F(InsightModelTest, VerdictFindsNoDifferenceBetweenClearCopies) {
    AddRuns(ZrnA, ZrnClearCopyRuns[0]);
    AddRuns(ZrnB, ZrnClearCopyRuns[1]);
    AddRuns(ZrnC, ZrnClearCopyRuns[2]);
    // Copy d gets the same figures as copy b, so one pair has no difference at all. The verdict
    // still has to reflect the pairs whose intervals reach past the margin.
    AddRuns(ZrnD, ZrnClearCopyRuns[1]);

    // Six pairs: intervals of 1 - 0.05 / 6 lie within the margin for some, not all.
    const TImplementationVerdict verdict = VerdictOf("Max_ZRN_IA32_1");
    EXPECT_EQ(verdict.Kind, TVerdictKind::vkTooCloseToTell);
    // Without a pair found to differ there is no largest difference, so readers must test this
    // before using it.
    EXPECT_FALSE(verdict.Largest);
    EXPECT_EQ(verdict.Text,
              "Max_ZRN_IA32_1: its copies are too close to tell after 6 or more runs each (copy c "
              "against b: not significant after 6 comparisons)");
}

TEST_F(InsightModelTest, SureButSmallDifferencesAreNotCalledDifferent) {
    AddRuns(ZrnA, {1.000, 1.001, 1.002, 1.003, 1.004, 1.005});
    // Each run of copy b is above all runs of the others, which gives p = 2 / 924 = 0.002. The
    // difference is only about 1.1%, though, and within the 3% margin a significant difference
    // still counts as none.
    AddRuns(ZrnB, {1.011, 1.012, 1.013, 1.014, 1.015, 1.016});
    AddRuns(ZrnC, {1.000, 1.001, 1.002, 1.003, 1.004, 1.005});
    AddRuns(ZrnD, {1.000, 1.001, 1.002, 1.003, 1.004, 1.005});
    EXPECT_EQ(VerdictOf("Max_ZRN_IA32_1").Kind, TVerdictKind::vkNoDifference);
}

// Two runs of copy d can be told from no other copy (7 against 2 wholly
// apart gives p = 0.056 at best); the other three are judged without it.
TEST_F(InsightModelTest, VerdictJudgesTheCopiesWithRunsEnoughAndNamesTheOthers) {
    AddRuns(ZrnA, ZrnClearCopyRuns[0]);
    AddRuns(ZrnB, ZrnClearCopyRuns[1]);
    AddRuns(ZrnC, ZrnClearCopyRuns[2]);
    // Copy d is about 16% faster in both runs, so this shows that a large gap does not make up for
    // too few runs.
    AddRuns(ZrnD, {0.301, 0.302});

    const TImplementationVerdict verdict = VerdictOf("Max_ZRN_IA32_1");
    EXPECT_EQ(verdict.Kind, TVerdictKind::vkNoDifference);
    // The pairs with copy d stay in the list, marked as unable to show a difference, while the
    // verdict rests on the three pairs among a, b and c.
    ASSERT_EQ(verdict.Pairs.size(), 6u);
    for (const TCopyComparison& pair : verdict.Pairs) {
        const bool withD = pair.SlowerCopy == 'd' || pair.FasterCopy == 'd';
        EXPECT_EQ(pair.Test.CouldShow, !withD) << pair.SlowerCopy << " " << pair.FasterCopy;
        EXPECT_FALSE(Differs(pair.Test));
    }
    EXPECT_EQ(verdict.Text, "Max_ZRN_IA32_1: copies a, b and c are a tie after 6 or more runs "
                            "each (copy c against a: -2.2% to 2.2%, within the 3% margin); copy "
                            "d has too few runs to tell: 5 of each copy needed");
}

// A copy 23.5% slower in every one of its 3 runs: 3 against 3 wholly apart
// gives p = 0.1 at best, which no family can call a difference.
TEST_F(InsightModelTest, ThreeRunsOfEachCopyAreTooFewToTellEvenAQuarterApart) {
    // Three against three can fall in 20 ways, and the two most extreme give 2 / 20 = 0.1, far
    // above the 0.05 / 6 that six pairs ask of the smallest p-value.
    AddRuns(UlkA, {1.161, 1.165, 1.173});
    AddRuns(UlkB, {1.163, 1.168, 1.170});
    AddRuns(UlkC, {1.436, 1.440, 1.447});
    AddRuns(UlkD, {1.162, 1.166, 1.171});

    const TImplementationVerdict verdict = VerdictOf("Max_Ulk_IA32_1");
    EXPECT_EQ(verdict.Kind, TVerdictKind::vkTooFewRuns);
    EXPECT_EQ(verdict.Pairs.size(), 6u);
    EXPECT_FALSE(verdict.Largest);
    EXPECT_EQ(verdict.Text,
              "Max_Ulk_IA32_1: too few runs to tell its copies apart: 5 of each copy needed");
}

// Three runs of each, every run of a copy alike: the exact test given the
// ties gives p = 0.10, as three against three wholly apart always does (the
// normal approximation said 0.0469 and called a difference).
TEST_F(InsightModelTest, AVerdictWithoutAnIntervalSaysTheRunsAreTooFewForOne) {
    AddRuns(ZrnA, {1.0, 1.0, 1.0});
    AddRuns(ZrnB, {1.2, 1.2, 1.2});
    const TImplementationVerdict verdict = VerdictOf("Max_ZRN_IA32_1");
    EXPECT_EQ(verdict.Kind, TVerdictKind::vkTooFewRuns);
    // Copies c and d have no runs, so the only pair is a against b, and at(0) would throw if it
    // were missing.
    EXPECT_NEAR(verdict.Pairs.at(0).Test.PValue, 0.1, 1e-12);
    EXPECT_EQ(verdict.Text,
              "Max_ZRN_IA32_1: too few runs to tell its copies apart: 5 of each copy needed");
}

// Two Spread Tests, of copies a and b: the others' lack of runs does not
// keep the two from being compared.
TEST_F(InsightModelTest, TwoCopiesWithRunsEnoughAreComparedWhileTheOthersHaveNone) {
    std::vector<double> a, b, c;
    // Three evenly spaced series of 21 runs: b lies 10% above a (1.287 against 1.170 at the
    // middle), c only 0.1%. The first is therefore a difference and the second a tie.
    for (int k = 0; k < 21; ++k) {
        a.push_back(1.160 + 0.001 * k);
        b.push_back(1.277 + 0.001 * k);
        c.push_back(1.161 + 0.001 * k);
    }
    AddRuns(UlkA, a);
    AddRuns(UlkB, b);
    TImplementationVerdict verdict = VerdictOf("Max_Ulk_IA32_1");
    EXPECT_EQ(verdict.Kind, TVerdictKind::vkCopiesDiffer);
    // A copy without runs forms no pair, unlike one with too few runs, whose pairs are kept.
    ASSERT_EQ(verdict.Pairs.size(), 1u);
    EXPECT_EQ(verdict.Text, "Max_Ulk_IA32_1: copy b is 10.0% slower than copy a (9.6-10.4%)");

    // Without this, the second part would pool the new runs of copy b with the slower ones of the
    // first part.
    Records.Clear();
    AddRuns(UlkA, a);
    AddRuns(UlkB, c);
    verdict = VerdictOf("Max_Ulk_IA32_1");
    EXPECT_EQ(verdict.Kind, TVerdictKind::vkNoDifference);
    EXPECT_EQ(verdict.Text, "Max_Ulk_IA32_1: copies a and b are a tie after 21 or more runs each "
                            "(copy b against a: -0.3% to 0.4%, within the 3% margin); copies c "
                            "and d have too few runs to tell: 5 of each copy needed");
}

TEST_F(InsightModelTest, RankingLeavesOutACopyFoundSlowerAndNamesAClearLeader) {
    AddRuns(ZrnA, ZrnClearCopyRuns[0]);
    // Copy c is found slower than copy a, so the ranking must drop its six runs. Pooled, the
    // implementation would have 13 runs and a median above 0.361.
    AddRuns(ZrnC, ZrnCrossingCopyRuns);
    AddRuns(RtlA, {0.421, 0.418, 0.425, 0.430, 0.419, 0.423});

    const TRanking ranking = Records.Snapshot().Ranking;
    ASSERT_EQ(ranking.Entries.size(), 2u);
    EXPECT_EQ(ranking.Entries[0].Implementation, "Max_ZRN_IA32_1");
    EXPECT_EQ(ranking.Entries[0].Runs, 7);
    EXPECT_DOUBLE_EQ(ranking.Entries[0].MedianBestSliceNsPerCall, 0.361);
    ASSERT_TRUE(ranking.Entries[0].AgainstNext);
    EXPECT_TRUE(Differs(*ranking.Entries[0].AgainstNext));
    // Each entry is compared with the one after it, so the last has nothing to hold; test the
    // optional before reading it.
    EXPECT_FALSE(ranking.Entries[1].AgainstNext);
    EXPECT_EQ(ranking.LeadersIndistinguishable, 1);
    // The 16.7% is not the ratio of the medians, which is 0.422 / 0.361 = 1.169. It agrees with
    // the median of all 42 ratios of a run of one to a run of the other, 1.167.
    EXPECT_EQ(ranking.Conclusion,
              "Max_ZRN_IA32_1 is the fastest on this machine at 0.361 ns per call: "
              "Max_RTL_IA32_1 is 16.7% slower than Max_ZRN_IA32_1 (14.8-18.4%)");
}

// Crossing a line costs nothing on some processors: a crossing copy that is
// not found slower counts like any other.
TEST_F(InsightModelTest, RankingKeepsACrossingCopyThatIsNotFoundSlower) {
    AddRuns(ZrnA, ZrnClearCopyRuns[0]);
    AddRuns(ZrnC, ZrnClearCopyRuns[1]);
    const TInsightSnapshot snapshot = Records.Snapshot();
    EXPECT_EQ(snapshot.Verdicts[2].Kind, TVerdictKind::vkNoDifference);
    ASSERT_EQ(snapshot.Ranking.Entries.size(), 1u);
    // Both copies count, 7 + 6 = 13 runs, because copy c crosses a line but its figures are like
    // those of copy a.
    EXPECT_EQ(snapshot.Ranking.Entries[0].Runs, 13);
}

TEST_F(InsightModelTest, RankingTakesTheCrossingCopyWhenNoClearCopyHasRun) {
    // With no clear copy to compare against, nothing can be found slower, so the crossing copy
    // stands for its implementation.
    AddRuns(ZrnC, ZrnCrossingCopyRuns);

    const TRanking ranking = Records.Snapshot().Ranking;
    ASSERT_EQ(ranking.Entries.size(), 1u);
    EXPECT_EQ(ranking.Entries[0].Runs, 6);
    EXPECT_EQ(ranking.Conclusion, "Max_ZRN_IA32_1 alone has runs: 0.450 ns per call");
}

TEST_F(InsightModelTest, RankingSaysWhenTheLeadersCannotBeToldApart) {
    AddRuns(ZrnA, ZrnClearCopyRuns[0]);
    AddRuns(RtlB, ZrnClearCopyRuns[1]);
    AddRuns(RtlD, {0.421, 0.418, 0.425, 0.430, 0.419, 0.423});
    // Copy b is over a quarter slower than copy a, but two runs against seven reach only p = 2 /
    // 36 = 0.056. It is not found slower and stays in, which makes 7 + 2 = 9 runs and a very wide
    // interval.
    AddRuns(ZrnB, {0.46, 0.47});

    TRanking ranking = Records.Snapshot().Ranking;
    // Medians 0.6% apart, but an interval reaching 25.7%: no tie.
    EXPECT_EQ(ranking.LeadersIndistinguishable, 1);
    // RTL's copy d, found slower than its copy b, is left out of the ranking.
    EXPECT_EQ(ranking.Entries[0].Runs, 6);
    EXPECT_EQ(ranking.Conclusion,
              "Max_RTL_IA32_1 leads at 0.361 ns per call, but Max_ZRN_IA32_1 and Max_RTL_IA32_1 "
              "are too close to tell after 9 and 6 runs (-1.1% to 25.7%)");

    // Twenty runs of each a thousandth apart: the interval lies within the margin.
    Records.Clear();
    std::vector<double> zrn, rtl;
    for (int k = 0; k < 20; ++k) {
        zrn.push_back(1.000 + 0.001 * k);
        rtl.push_back(1.001 + 0.001 * k);
    }
    AddRuns(ZrnA, zrn);
    AddRuns(RtlA, rtl);
    ranking = Records.Snapshot().Ranking;
    // Counts the leader together with those tied with it, so 2 means a tie of two and 1 means that
    // no tie was established.
    EXPECT_EQ(ranking.LeadersIndistinguishable, 2);
    EXPECT_EQ(ranking.Conclusion,
              "The leaders are a tie on this machine: Max_ZRN_IA32_1, Max_RTL_IA32_1 (the first "
              "two: a tie (-0.3% to 0.5%, within the 3% margin))");
}

// Two implementations make a family of one test, whose bound is the false
// discovery rate itself: exact p-values of 0.0499 (8 runs against 8, 13 pairs
// out of order) and 0.0513 (7 against 6, 7 pairs) hold it between them.
TEST_F(InsightModelTest, RankingTellsTheLeaderApartAtAFalseDiscoveryRateOfFivePercent) {
    // Only two runs of this series are out of order: 0.394 lies above five runs of the other and
    // 0.410 above all eight, which makes the 13 pairs. The order in which runs are added plays no
    // part.
    AddRuns(ZrnA, {0.350, 0.362, 0.354, 0.394, 0.358, 0.410, 0.366, 0.370});
    AddRuns(RtlA, {0.374, 0.406, 0.378, 0.382, 0.402, 0.386, 0.398, 0.390});
    TRanking ranking = Records.Snapshot().Ranking;
    ASSERT_TRUE(ranking.Entries[0].AgainstNext);
    EXPECT_NEAR(ranking.Entries[0].AgainstNext->PValue, 0.0499, 1e-4);
    EXPECT_EQ(ranking.Conclusion,
              "Max_ZRN_IA32_1 is the fastest on this machine at 0.364 ns per call: "
              "Max_RTL_IA32_1 is 6.6% slower than Max_ZRN_IA32_1 (1.0-10.3%)");

    Records.Clear();
    // Here 0.374 lies above one run of the other series and 0.398 above all six, 7 pairs in all.
    // That puts p just over 0.05, so the text may no longer name a fastest.
    AddRuns(ZrnA, {0.350, 0.374, 0.354, 0.358, 0.398, 0.362, 0.366});
    AddRuns(RtlA, {0.370, 0.394, 0.378, 0.382, 0.390, 0.386});
    ranking = Records.Snapshot().Ranking;
    ASSERT_TRUE(ranking.Entries[0].AgainstNext);
    EXPECT_NEAR(ranking.Entries[0].AgainstNext->PValue, 0.0513, 1e-4);
    EXPECT_EQ(ranking.Conclusion,
              "Max_ZRN_IA32_1 leads at 0.362 ns per call, but Max_RTL_IA32_1 and Max_ZRN_IA32_1 "
              "are too close to tell after 6 and 7 runs (-1.0% to 9.1%)");
}

TEST_F(InsightModelTest, RankingWithTooFewRunsSaysSo) {
    // Two against two reach p = 2 / 6 = 0.33 at best. The text may therefore report the lead of
    // 0.425 / 0.365 = 1.164 but not call it established.
    AddRuns(ZrnA, {0.36, 0.37});
    AddRuns(RtlA, {0.42, 0.43});
    EXPECT_EQ(Records.Snapshot().Ranking.Conclusion,
              "Max_ZRN_IA32_1 leads at 0.365 ns per call: it is ahead of Max_RTL_IA32_1 by 16.4% "
              "in each of 2 runs against 2; 5 runs of each would confirm it");

    // Three against three, wholly apart: p = 0.1 at best.
    AddRuns(ZrnB, {0.365});
    AddRuns(RtlB, {0.425});
    EXPECT_EQ(Records.Snapshot().Ranking.Conclusion,
              "Max_ZRN_IA32_1 leads at 0.365 ns per call: it is ahead of Max_RTL_IA32_1 by 16.4% "
              "in each of 3 runs against 3; 5 runs of each would confirm it");

    // Runs that overlap: too few, and as many more as their spread asks for.
    AddRuns(RtlB, {0.36});
    EXPECT_EQ(Records.Snapshot().Ranking.Conclusion,
              "Max_ZRN_IA32_1 leads at 0.365 ns per call, but too few runs to tell "
              "Max_RTL_IA32_1 from Max_ZRN_IA32_1: 44 of each needed");
}

// One Benchmark All: a run of each copy, 7% apart and wholly apart. Four
// against four gives p = 2/70 = 0.029, enough for a family of one test; with
// a second neighbour that differs by nothing, the bound of the first rank is
// 0.025 and the pair cannot be told apart however its runs had fallen.
TEST_F(InsightModelTest, FourRunsAgainstFourAreEnoughAloneButTooFewInAFamilyOfTwo) {
    // One run per copy can show no copy slower than another, so all four are pooled. The ranking
    // thus compares four runs with four although no copy has more than one.
    AddRuns(ZrnA, {1.254});
    AddRuns(ZrnB, {1.262});
    AddRuns(ZrnC, {1.278});
    AddRuns(ZrnD, {1.287});
    AddRuns(UlkA, {1.354});
    AddRuns(UlkB, {1.355});
    AddRuns(UlkC, {1.357});
    AddRuns(UlkD, {1.359});
    TRanking ranking = Records.Snapshot().Ranking;
    EXPECT_EQ(ranking.Conclusion,
              "Max_ZRN_IA32_1 is the fastest on this machine at 1.270 ns per call: "
              "Max_Ulk_IA32_1 is 6.8% slower than Max_ZRN_IA32_1 (5.2-8.4%)");

    AddRuns(RtlA, {1.350});
    AddRuns(RtlB, {1.358});
    AddRuns(RtlD, {1.362});
    // A second run of copy d serves as the fourth run; the ranking pools the copies, so it does
    // not matter which copy it came from.
    AddRuns(RtlD, {1.366});
    // The figures of the first two have not changed, only the number of comparisons. With p =
    // 0.029 above the 0.025 of the first rank, the earlier conclusion has to be withdrawn.
    ranking = Records.Snapshot().Ranking;
    EXPECT_EQ(ranking.Conclusion,
              "Max_ZRN_IA32_1 leads at 1.270 ns per call: it is ahead of Max_Ulk_IA32_1 by 6.8% "
              "in each of 4 runs against 4; 5 runs of each would confirm it");
    std::vector<std::string> lines;
    for (const TRankedImplementation& entry : ranking.Entries)
        lines.push_back(entry.Text);
    // At 1 - 0.05 / 2 four runs against four give no interval: no tie either.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "1. Max_ZRN_IA32_1: 1.270 ns per call over 4 runs; Max_ZRN_IA32_1 is "
                         "ahead of Max_Ulk_IA32_1 by 6.8% in each of 4 runs against 4; 5 runs of "
                         "each would confirm it",
                         "2. Max_Ulk_IA32_1: 1.356 ns per call over 4 runs; Max_RTL_IA32_1 and "
                         "Max_Ulk_IA32_1 are too close to tell after 4 runs each (not "
                         "significant after 2 comparisons)",
                         "3. Max_RTL_IA32_1: 1.360 ns per call over 4 runs",
                     }));
    EXPECT_EQ(ranking.WithoutRuns,
              (std::vector<std::string>{"Max_TQW_IA32_1", "Max_TQW_Pas_1", "Max_Ulk_Pas_1"}));
}

// The figures of every text in the user's format; the decimal comma here.
TEST(InsightModelLocaleTest, EveryFigureOfTheTextsUsesTheUsersDecimalSeparator) {
    const TFakeUserLocale comma(",");
    TInsightRecords records(comma, LineMapAt(BlockAt48));
    // Stands in for the fixture's AddRuns, since this test builds its own records with another
    // locale and cannot use the fixture's.
    const auto add = [&records](int index, const std::vector<double>& figures) {
        for (double figure : figures)
            records.Add(RunOf(index, figure));
    };
    add(ZrnA, ZrnClearCopyRuns[0]);
    add(ZrnB, ZrnClearCopyRuns[1]);
    add(ZrnC, ZrnCrossingCopyRuns);
    add(ZrnD, ZrnClearCopyRuns[2]);
    add(RtlA, {0.421, 0.418, 0.425, 0.430, 0.419, 0.423});
    // These conditions give no warning of their own: no virtual machine, a constant tick rate, no
    // governors listed and no refused priority. The two warnings expected below thus come from the
    // runs alone.
    records.SetMachineConditions({false, true, {}, false});
    // This is run 32, after 7 + 6 + 6 + 6 of the first implementation and 6 of the second, and the
    // interference warning must name that number.
    TRunRecord loaded = RunOf(RtlA, 0.424);
    loaded.LoadAverageAtStart = 2.4;
    loaded.Slices->InterferenceShare = 0.354;
    records.Add(loaded);

    const TInsightSnapshot snapshot = records.Snapshot();
    EXPECT_EQ(snapshot.Verdicts[2].Text, "Max_ZRN_IA32_1: copy c (crosses a 64-byte line) is 24,5% "
                                         "slower than copy a (21,8-27,1%)");
    EXPECT_EQ(snapshot.Ranking.Conclusion,
              "Max_ZRN_IA32_1 is the fastest on this machine at 0,361 ns per call: "
              "Max_RTL_IA32_1 is 16,9% slower than Max_ZRN_IA32_1 (15,7-18,1%)");
    // The 19 runs are those of copies a, b and d, 7 + 6 + 6; the slower crossing copy is left out
    // here as well.
    EXPECT_EQ(snapshot.Ranking.Entries[0].Text,
              "1. Max_ZRN_IA32_1: 0,361 ns per call over 19 runs; Max_RTL_IA32_1 is 16,9% slower "
              "than Max_ZRN_IA32_1 (15,7-18,1%)");
    ASSERT_EQ(snapshot.Warnings.size(), 2u);
    EXPECT_EQ(snapshot.Warnings[0].Text,
              "The load average was above 1 at the start of 1 run (highest 2,40): other programs "
              "competed for the processors");
    EXPECT_EQ(snapshot.Warnings[1].Text, "1 run lost more than 10,0% of its time to interference "
                                         "(worst 35,4%, run 32 of Max_RTL_IA32_1_a)");
}

TEST_F(InsightModelTest, WarningsExplainTheMachinesNoise) {
    // Each value is chosen to give a warning: a virtual machine, no constant tick rate, governors
    // other than "performance" and a refused priority. "powersave" is listed twice but must be
    // named only once.
    Records.SetMachineConditions({true, false, {"performance", "powersave", "powersave"}, true});
    TRunRecord loaded = RunOf(ZrnA, 0.36);
    loaded.LoadAverageAtStart = 2.4;
    Records.Add(loaded);
    loaded.LoadAverageAtStart = 1.3;
    Records.Add(loaded);
    TRunRecord quiet = RunOf(ZrnB, 0.36);
    // A load of exactly 1.0 is not above 1, so the warning counts two runs and not three.
    quiet.LoadAverageAtStart = 1.0;
    Records.Add(quiet);
    TRunRecord disturbed = RunOf(ZrnC, 0.36);
    // The other runs keep RunOf's share of 0.03, below the 10% from which a run is reported, so
    // only this one counts.
    disturbed.Slices->InterferenceShare = 0.354;
    Records.Add(disturbed);

    std::vector<std::string> texts;
    for (const TWarning& warning : Records.Snapshot().Warnings)
        texts.push_back(warning.Text);
    // The whole list is compared, so the order of the warnings counts too: the machine's
    // conditions come first, then what the runs show.
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "Running in a virtual machine: other guests share its processors, so figures "
                  "vary from run to run",
                  "The time-stamp counter does not tick at a constant rate: the slice figures "
                  "are left out",
                  "Scaling governor \"powersave\" instead of \"performance\": the clock may "
                  "change during a run",
                  "The priority raise was refused: other programs may interrupt the runs",
                  "The load average was above 1 at the start of 2 runs (highest 2.40): other "
                  "programs competed for the processors",
                  "1 run lost more than 10.0% of its time to interference (worst 35.4%, run 4 "
                  "of Max_ZRN_IA32_1_c)",
              }));
}

TEST_F(InsightModelTest, FiguresAndTheLineMapFollowTheBlocksPlacementAndKeepTheOtherRuns) {
    AddRuns(ZrnC, ZrnCrossingCopyRuns);
    AddRuns(ZrnA, {0.5});
    const std::uint64_t before = Records.Revision();
    // Moves the block to the start of a line, which puts copy c at 12, clear of the line's end.
    // Its earlier figures were taken at another place and must not count for this one.
    Records.PlaceBlock(TBlockPlacement::bpLineOffset0, LineMapAt(0x08049000));
    // A higher revision is how a reader can tell that the records have changed, so a move must
    // raise it even though no run is added.
    EXPECT_GT(Records.Revision(), before);
    EXPECT_EQ(Records.BlockPlacement(), TBlockPlacement::bpLineOffset0);

    TInsightSnapshot moved = Records.Snapshot();
    EXPECT_EQ(moved.BlockPlacement, TBlockPlacement::bpLineOffset0);
    EXPECT_EQ(moved.Candidates[ZrnC].Placement.OffsetInLine, 12u);
    EXPECT_FALSE(moved.Candidates[ZrnC].Placement.CrossesLine);
    EXPECT_EQ(moved.Candidates[ZrnC].Runs, 0);
    EXPECT_EQ(moved.Ranking.Conclusion, "No benchmark runs yet");
    // The list still holds all 6 + 1 runs; only the figures, verdicts and ranking leave out those
    // taken elsewhere. Each run keeps the placement it was recorded with.
    ASSERT_EQ(moved.Runs.size(), 7u);
    EXPECT_EQ(moved.Runs.back().BlockPlacement, TBlockPlacement::bpAsLinked);

    // This run belongs to the new placement, so the copy has one run here and still has its six at
    // the old place.
    Records.Add(RunOf(ZrnC, 0.36));
    moved = Records.Snapshot();
    EXPECT_EQ(moved.Runs.back().BlockPlacement, TBlockPlacement::bpLineOffset0);
    EXPECT_EQ(moved.Candidates[ZrnC].Runs, 1);
    EXPECT_DOUBLE_EQ(*moved.Candidates[ZrnC].BestSliceNsPerCallMedian, 0.36);

    // Back where the runs were taken, their figures are there again.
    Records.PlaceBlock(TBlockPlacement::bpAsLinked, LineMapAt(BlockAt48));
    const TInsightSnapshot back = Records.Snapshot();
    EXPECT_EQ(back.Candidates[ZrnC].Runs, 6);
    EXPECT_TRUE(back.Candidates[ZrnC].Placement.CrossesLine);
    EXPECT_EQ(back.Candidates[ZrnA].Runs, 1);
    // All eight runs are listed again, but the one taken at the start of a line is not among copy
    // c's six.
    EXPECT_EQ(back.Runs.size(), 8u);
}

TEST_F(InsightModelTest, ClearEmptiesTheRunsAndTheBatchButKeepsTheMachine) {
    // The tick rate is constant and no governor or refusal is given, so the virtual machine is the
    // only source of a warning after clearing.
    Records.SetMachineConditions({true, true, {}, false});
    Records.SetBatchProgress(TBatchProgress{"Max_ZRN_IA32_1_a", 15, 12.5});
    AddRuns(ZrnA, {0.36});
    const std::uint64_t before = Records.Revision();
    Records.Clear();
    EXPECT_GT(Records.Revision(), before);

    const TInsightSnapshot snapshot = Records.Snapshot();
    EXPECT_TRUE(snapshot.Runs.empty());
    EXPECT_FALSE(snapshot.Batch);
    ASSERT_EQ(snapshot.Warnings.size(), 1u);
    EXPECT_EQ(snapshot.Warnings[0].Kind, TWarningKind::wkVirtualMachine);
    AddRuns(ZrnA, {0.36});
    // Clearing starts the numbering again at 1, whereas unloading copies lets it go on.
    EXPECT_EQ(Records.Runs()[0].Sequence, 1);
}

// Four copies of an 8-byte loaded routine at 48, 52, 56 and 60 in their
// lines, as at line offset 48: copy d crosses a line.
std::vector<TLoadedCopyPlace> MyMaxCopies() {
    // Each copy starts 68 bytes after the last, one line and 4 bytes. Copy c at 56 fills its line
    // exactly to byte 63, and copy d at 60 is the first whose 8 bytes reach the next line.
    std::vector<TLoadedCopyPlace> copies;
    for (unsigned k = 0; k < 4; ++k)
        copies.push_back({std::string("MyMax_") + static_cast<char>('a' + k), "MyMax",
                          static_cast<char>('a' + k), PlacementAt(0x09000030 + 68 * k, 8)});
    return copies;
}

// Starts from a built-in run because RunOf can only look up names in the candidate table, then
// replaces index and name. Loaded copies are numbered from CandidateCount, so copy d has
// CandidateCount + 3.
TRunRecord LoadedRunOf(int copy, double bestSliceNs) {
    TRunRecord run = RunOf(ZrnA, bestSliceNs);
    run.CandidateIndex = CandidateCount + copy;
    run.CandidateName = std::string("MyMax_") + static_cast<char>('a' + copy);
    return run;
}

TEST_F(InsightModelTest, LoadedCopiesAreJudgedAndRankedBesideTheCandidates) {
    Records.PlaceLoadedCopies(MyMaxCopies());
    // An address has to lead back to the loaded copy that lies there, in the same numbering that
    // its runs use.
    EXPECT_EQ(Records.CandidateAt(0x09000030 + 68 * 3), CandidateCount + 3);
    EXPECT_EQ(Records.CandidateName(CandidateCount + 3), "MyMax_d");
    AddRuns(ZrnA, {0.36, 0.37, 0.36, 0.35, 0.36});
    for (const double figure : {0.30, 0.31, 0.30, 0.29, 0.30})
        Records.Add(LoadedRunOf(0, figure));
    // Gives copy d a single run. It cannot be judged against copy a, but counts among the
    // implementation's six runs in the ranking.
    Records.Add(LoadedRunOf(3, 0.30));

    const TInsightSnapshot snapshot = Records.Snapshot();
    ASSERT_EQ(snapshot.Candidates.size(), 28u);
    const TCandidateInsight& d = snapshot.Candidates[CandidateCount + 3];
    EXPECT_EQ(d.Name, "MyMax_d");
    EXPECT_EQ(d.Implementation, "MyMax");
    EXPECT_EQ(d.Copy, 'd');
    EXPECT_EQ(d.Placement.OffsetInLine, 60u);
    EXPECT_TRUE(d.Placement.CrossesLine);
    EXPECT_FALSE(snapshot.Candidates[CandidateCount + 2].Placement.CrossesLine);
    EXPECT_EQ(d.Runs, 1);
    EXPECT_EQ(snapshot.Candidates[CandidateCount].Runs, 5);
    // The loaded implementation adds one verdict after the six built-in ones, so their positions
    // do not change.
    ASSERT_EQ(snapshot.Verdicts.size(), 7u);
    EXPECT_EQ(snapshot.Verdicts[6].Implementation, "MyMax");
    EXPECT_EQ(snapshot.Verdicts[6].Text,
              "MyMax: too few runs to tell its copies apart: 6 of each copy needed");
    ASSERT_EQ(snapshot.Ranking.Entries.size(), 2u);
    EXPECT_EQ(snapshot.Ranking.Entries[0].Implementation, "MyMax");
    // MyMax has a median of 0.300 and the other 0.360, so the gap is 0.36 / 0.30 = 1.20.
    EXPECT_EQ(snapshot.Ranking.Conclusion,
              "MyMax is the fastest on this machine at 0.300 ns per call: Max_ZRN_IA32_1 is 20.0% "
              "slower than MyMax (16.1-24.1%)");
}

// A copy known to be wrong is shown with its failure, never ranked; a pass
// or an unload takes the failure off.
TEST_F(InsightModelTest, AnImplementationWithAFailedCopyIsNeverRanked) {
    Records.PlaceLoadedCopies(MyMaxCopies());
    AddRuns(ZrnA, {0.36, 0.37, 0.36, 0.35, 0.36});
    for (const double figure : {0.30, 0.31, 0.30, 0.29, 0.30})
        Records.Add(LoadedRunOf(0, figure));
    // Copy b has no runs at all, yet its failure takes the whole implementation out of the
    // ranking, however fast copy a is. The failure is kept by name, not by run.
    Records.SetValidationFailure("MyMax_b", "it changed ESI");
    // Clearing drops the runs but must keep the failure; otherwise a wrong routine would be ranked
    // again as soon as it had new runs.
    Records.Clear();
    AddRuns(ZrnA, {0.36, 0.37, 0.36, 0.35, 0.36});
    for (const double figure : {0.30, 0.31, 0.30, 0.29, 0.30})
        Records.Add(LoadedRunOf(0, figure));

    TInsightSnapshot snapshot = Records.Snapshot();
    ASSERT_EQ(snapshot.Ranking.Entries.size(), 1u);
    EXPECT_EQ(snapshot.Ranking.Entries[0].Implementation, "Max_ZRN_IA32_1");
    EXPECT_EQ(snapshot.Ranking.Conclusion, "Max_ZRN_IA32_1 alone has runs: 0.360 ns per call");
    EXPECT_EQ(
        snapshot.Ranking.FailedValidation,
        std::vector<std::string>{"MyMax: not ranked: MyMax_b failed validation (it changed ESI)"});

    // An empty reason is still a failure, only without the words in brackets; no failure is
    // expressed by nullopt. With both implementations failed, nothing is left to rank.
    Records.SetValidationFailure("Max_ZRN_IA32_1_c", "");
    snapshot = Records.Snapshot();
    EXPECT_TRUE(snapshot.Ranking.Entries.empty());
    EXPECT_EQ(snapshot.Ranking.FailedValidation,
              (std::vector<std::string>{
                  "Max_ZRN_IA32_1: not ranked: Max_ZRN_IA32_1_c failed validation",
                  "MyMax: not ranked: MyMax_b failed validation (it changed ESI)"}));

    Records.SetValidationFailure("Max_ZRN_IA32_1_c", std::nullopt);
    // Unloading takes off the failure of MyMax_b, so the same names loaded again start without
    // one. It also removes their runs, so only the built-in implementation is ranked below.
    Records.PlaceLoadedCopies({});
    Records.PlaceLoadedCopies(MyMaxCopies());
    snapshot = Records.Snapshot();
    EXPECT_TRUE(snapshot.Ranking.FailedValidation.empty());
    EXPECT_EQ(snapshot.Ranking.Entries.size(), 1u);
}

TEST_F(InsightModelTest, UnloadedCopiesTakeTheirRunsWithThem) {
    Records.PlaceLoadedCopies(MyMaxCopies());
    AddRuns(ZrnA, {0.36});
    // The loaded copy's run gets number 2, between two built-in runs, so removing it leaves a gap
    // in the numbering.
    Records.Add(LoadedRunOf(2, 0.30));
    AddRuns(ZrnB, {0.36});
    const std::uint64_t before = Records.Revision();

    Records.PlaceLoadedCopies({});
    EXPECT_GT(Records.Revision(), before);
    const TInsightSnapshot snapshot = Records.Snapshot();
    EXPECT_EQ(snapshot.Candidates.size(), 24u);
    ASSERT_EQ(snapshot.Runs.size(), 2u);
    // The remaining runs keep their numbers 1 and 3. A run's number is therefore not its position
    // in the list.
    EXPECT_EQ(snapshot.Runs[1].Sequence, 3);
    // An unloaded copy must no longer be found by its address, since the memory may later hold
    // something else.
    EXPECT_FALSE(Records.CandidateAt(0x09000030));
    // A run's number stays its own.
    AddRuns(ZrnA, {0.36});
    EXPECT_EQ(Records.Runs().back().Sequence, 4);
}

} // namespace

namespace {

// What the line map predicts against what the runs show, at a block at 48:
// of the branch-free implementations ZRN copy c and Ulk_Pas copy c cross a
// line, and no Ulk_IA32 copy does; the branching TQW_Pas copy d, crossing too,
// takes no part.
struct LineCrossingTest : InsightModelTest {
    static constexpr int UlkPasA = 20, UlkPasC = 22;
    TLineCrossings Crossings() const { return Records.Snapshot().LineCrossings; }
};

// Best slices measured on a newer AMD processor: 1.179-1.195 ns crossing
// against 1.161-1.173 ns clear.
const std::vector<double> NewerAmdCrossing = {1.179, 1.186, 1.195, 1.183, 1.190};
// The slowest clear run, 1.173, is still faster than the fastest crossing run, 1.179, yet the gap
// is under the 3% margin. This keeps a measurable difference apart from one that counts as a cost.
const std::vector<double> NewerAmdClear = {1.161, 1.166, 1.173, 1.164, 1.169};

TEST_F(LineCrossingTest, TheBranchFreeCopiesOnBothSidesOfALineTellWhetherItCosts) {
    const TLineCrossings none = Crossings();
    // The implementations are found from the line map alone, so both are listed before there are
    // any runs.
    ASSERT_EQ(none.Implementations.size(), 2u);
    EXPECT_EQ(none.Implementations[0].Implementation, "Max_ZRN_IA32_1");
    EXPECT_EQ(none.Implementations[0].CrossingCopies, std::vector<char>{'c'});
    EXPECT_EQ(none.Implementations[0].ClearCopies, (std::vector<char>{'a', 'b', 'd'}));
    EXPECT_EQ(none.Implementations[1].Implementation, "Max_Ulk_Pas_1");
    EXPECT_EQ(none.Kind, TCrossingCostKind::ckTooFewRuns);
    EXPECT_EQ(none.Conclusion, "Too few runs of branch-free copies to tell whether crossing a "
                               "64-byte line costs on this processor");
    // Four runs on each side is the least that can give a 95% interval: 2 / 70 = 0.029 is below
    // 0.05, while three against three give 0.1.
    EXPECT_EQ(none.Implementations[0].Text,
              "Max_ZRN_IA32_1: too few runs to tell whether crossing a line costs here: copy c "
              "crosses a 64-byte line; an interval needs 4 runs of the crossing copies and as many "
              "of the others; these have 0 and 0 runs");

    AddRuns(ZrnC, NewerAmdCrossing);
    // The five clear figures are split between copies a and d, which are pooled into one side.
    // Copy b has no runs, so the text must not name it.
    AddRuns(ZrnA, {NewerAmdClear.begin(), NewerAmdClear.begin() + 3});
    AddRuns(ZrnD, {NewerAmdClear.begin() + 3, NewerAmdClear.end()});
    const TLineCrossings newerAmd = Crossings();
    const TCrossingCost& zrn = newerAmd.Implementations[0];
    EXPECT_EQ(zrn.Kind, TCrossingCostKind::ckNotShown);
    EXPECT_EQ(newerAmd.Kind, TCrossingCostKind::ckNotShown);
    // The medians are 1.186 and 1.166 ns, 0.020 ns or 1.7% apart, and the interval's upper end of
    // 2.5% stays below the margin.
    EXPECT_EQ(zrn.Text, "Max_ZRN_IA32_1: crossing a line costs less than the 3% tie margin here: "
                        "copy c, which crosses a 64-byte line, takes 1.7% longer (0.9-2.5%) than "
                        "copies a and d over 5 and 5 runs: 0.020 ns per call more");
    EXPECT_EQ(newerAmd.Conclusion, "This processor shows no cost for crossing a 64-byte line "
                                   "beyond the 3% tie margin (Max_ZRN_IA32_1)");

    // The second implementation has the clearly slower crossing runs, 0.450 against 0.361 ns,
    // while the first keeps its own result.
    AddRuns(UlkPasC, ZrnCrossingCopyRuns);
    AddRuns(UlkPasA, ZrnClearCopyRuns[0]);
    const TLineCrossings costing = Crossings();
    EXPECT_EQ(costing.Implementations[1].Kind, TCrossingCostKind::ckShown);
    EXPECT_EQ(costing.Kind, TCrossingCostKind::ckShown);
    EXPECT_EQ(
        costing.Implementations[1].Text,
        "Max_Ulk_Pas_1: crossing a line costs here: copy c, which crosses a 64-byte line, takes "
        "24.5% longer (22.2-26.7%) than copy a over 6 and 7 runs: 0.088 ns per call more");
    // One implementation that shows the cost outweighs another that shows none.
    EXPECT_EQ(costing.Conclusion,
              "This processor shows a cost for crossing a 64-byte line (Max_Ulk_Pas_1)");
}

TEST_F(LineCrossingTest, AnIntervalAcrossTheTieMarginOrFasterCrossingCopiesAreNoCost) {
    struct TCase {
        std::vector<double> Crossing, Clear;
        TCrossingCostKind Kind;
    };
    const TCase cases[] = {
        // 1-5% slower: past 1, about 3%, reaching both sides of it.
        {{1.01, 1.015, 1.04, 1.05}, {1.0, 1.0, 1.0, 1.0}, TCrossingCostKind::ckTooFewRuns},
        // Three runs of each give no interval, however far apart.
        {{1.5, 1.5, 1.5}, {1.0, 1.0, 1.0}, TCrossingCostKind::ckTooFewRuns},
        {{1.04, 1.05, 1.04, 1.06}, {1.0, 1.0, 1.0, 1.0}, TCrossingCostKind::ckShown},
        // Crossing copies faster is no cost of crossing.
        {{0.9, 0.91, 0.9, 0.92}, {1.0, 1.0, 1.0, 1.0}, TCrossingCostKind::ckNotShown},
    };
    for (const TCase& c : cases) {
        // The same two copies are used for each case, so runs left from the case before would mix
        // with the new ones.
        Records.Clear();
        AddRuns(ZrnC, c.Crossing);
        AddRuns(ZrnD, c.Clear);
        const TLineCrossings crossings = Crossings();
        EXPECT_EQ(crossings.Implementations[0].Kind, c.Kind) << crossings.Implementations[0].Text;
        // Only one implementation has runs, so the overall judgement must equal its own.
        EXPECT_EQ(crossings.Kind, c.Kind);
    }
    // The records still hold the last case, whose crossing copy is faster: the text then says
    // "less" and gives the interval with negative ends. A case added at the end of the table would
    // change this text.
    EXPECT_EQ(Crossings().Implementations[0].Text,
              "Max_ZRN_IA32_1: crossing a line costs less than the 3% tie margin here: copy c, "
              "which crosses a 64-byte line, takes 9.5% less (-10.0% to -8.0%) than copy d over 4 "
              "and 4 runs: 0.095 ns per call less");
}

TEST_F(LineCrossingTest, RunsWithCoreCyclesGiveTheDifferenceInCycles) {
    // At a core clock of 2.45 GHz a copy that takes a cycle more per call is
    // 0.41 ns slower.
    const auto addAtClock = [&](int index, const std::vector<double>& bestSliceNs) {
        for (double figure : bestSliceNs) {
            TRunRecord run = RunOf(index, figure);
            // Cycles are the nanoseconds times the clock in GHz. The 0.020 ns of the first pair
            // become 0.05 cycles and the 0.415 ns of the second 1.02.
            run.Slices->Cycles = TCoreCycles{figure * 2.45, 2.45};
            Records.Add(run);
        }
    };
    addAtClock(ZrnC, NewerAmdCrossing);
    addAtClock(ZrnB, NewerAmdClear);
    addAtClock(UlkPasC, {1.61, 1.62, 1.60, 1.63});
    addAtClock(UlkPasA, {1.20, 1.21, 1.19, 1.20});
    const TLineCrossings crossings = Crossings();
    // With cycles recorded for the runs on both sides, the text gives the difference in cycles
    // with its interval in place of nanoseconds.
    EXPECT_EQ(crossings.Implementations[0].Text,
              "Max_ZRN_IA32_1: crossing a line costs less than the 3% tie margin here: copy c, "
              "which crosses a 64-byte line, takes 1.7% longer (0.9-2.5%) than copy b over 5 and 5 "
              "runs: 0.05 core cycles per call more (0.02-0.07)");
    EXPECT_EQ(crossings.Implementations[1].Text,
              "Max_Ulk_Pas_1: crossing a line costs here: copy c, which crosses a 64-byte line, "
              "takes 34.6% longer (32.2-37.0%) than copy a over 4 and 4 runs: 1.02 core cycles per "
              "call more (0.95-1.09)");
}

TEST(LineCrossingMapTest, WithoutBranchFreeCopiesOnBothSidesOfALineNothingIsJudged) {
    TFakeUserLocale locale;
    TLineMap clear = LineMapAt(BlockAt48);
    // Clears the mark on each placement but leaves the offsets, so the judgement can depend only
    // on the marks.
    for (TLinePlacement& placement : clear)
        placement.CrossesLine = false;
    TInsightRecords records{locale, clear};
    // With a run on record, the conclusion asked for below has to come from the lack of crossing
    // copies and not from empty records.
    records.Add(RunOf(ZrnA, 1.0));
    const TLineCrossings crossings = records.Snapshot().LineCrossings;
    EXPECT_TRUE(crossings.Implementations.empty());
    // The kind is the same as with too few runs, so only the empty list and the conclusion tell a
    // reader that more runs at this place would not help.
    EXPECT_EQ(crossings.Kind, TCrossingCostKind::ckTooFewRuns);
    EXPECT_EQ(crossings.Conclusion,
              "No branch-free implementation has copies on both sides of a 64-byte line where the "
              "block lies: another line offset tells whether crossing one costs on this processor");
}

} // namespace
