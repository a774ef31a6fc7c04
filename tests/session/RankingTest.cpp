/*
 * Checks the sort by time and the two spread analyses on small reports written by hand, where each
 * expected order, percentage and colour can be worked out on paper. A test fills the fixture's
 * Report, calls Runs on it, and reads the outcome from Report or from the fake Display. Both
 * objects live for a whole test, so tests that loop over cases clear the report, and the display's
 * log where they look at it, before each case. Errors are compared by their message, together with
 * what the report or the panel holds after them.
 */
#include "RunsOverFakes.h"
#include "platform/KestleError.h"

#include <gtest/gtest.h>

namespace {

using TLines = std::vector<std::string>;

// GoogleTest builds a new fixture for each TEST_F, so no report line or display text passes from
// one test to the next.
struct RankingTest : ::testing::Test, TRunsOverFakes {
    // Appends to what the report already holds; a loop over cases has to call Report.Clear()
    // first.
    void Fill(const TLines& lines) {
        for (const std::string& line : lines)
            Report.Add(line);
    }
    // The message of the error that `run` raises; empty when it raises none.
    template <class TRun> std::string ErrorOf(TRun run) {
        // Catches KestleError alone; any other exception leaves the function and fails the test.
        try {
            run();
        } catch (const KestleError& error) {
            return error.what();
        }
        return {};
    }
};

TEST(CharPosition, FindsTheFirstOccurrenceCountingFromOne) {
    struct TCase {
        char C;
        const char* Text;
        int Position;
    };
    // A character that is absent gives 0, which can't be mistaken for a position because counting
    // starts at one.
    const TCase cases[] = {
        {'\t', "", 0}, {'a', "abc", 1}, {'c', "abc", 3}, {'x', "abc", 0}, {'b', "abcb", 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CharPosition(c.C, c.Text), c.Position) << c.Text;
}

TEST_F(RankingTest, SortOrdersByTimeAndKeepsEqualTimesInTheirOrder) {
    // The three lines at 900 come in the order b, c, a, which follows neither their names nor the
    // middle field, so only a stable sort leaves them so. The 1500 has to end up last, though
    // compared as text it would come before 900.
    Fill({"Max_TQW_Pas_1_b\t8\t900", "Max_RTL_IA32_1_a\t0\t1500", "Max_ZRN_IA32_1_c\tC\t900",
          "Max_Ulk_Pas_1_d\t8\t12", "Max_ZRN_IA32_1_a\t8\t900"});
    Runs.SortReport();
    EXPECT_EQ(Report.Lines(), (TLines{"Max_Ulk_Pas_1_d\t8\t12", "Max_TQW_Pas_1_b\t8\t900",
                                      "Max_ZRN_IA32_1_c\tC\t900", "Max_ZRN_IA32_1_a\t8\t900",
                                      "Max_RTL_IA32_1_a\t0\t1500"}));
}

TEST_F(RankingTest, SortLeavesAOneLineReportAndThePanelAlone) {
    // "Passed" would raise an error if the sort read it as a number. A single line has no
    // neighbour and no partner, so its value is never needed.
    Fill({"Max_RTL_IA32_1_a\tPassed"});
    Runs.SortReport();
    Runs.ShowMaxSpread();
    Runs.ShowAlignmentSpread();
    EXPECT_EQ(Report.Lines(), (TLines{"Max_RTL_IA32_1_a\tPassed"}));
    EXPECT_TRUE(Display.TextLog.empty());
    EXPECT_TRUE(Display.Colours.empty());
    EXPECT_EQ(Display.RepaintCount, 0);
}

TEST_F(RankingTest, SixDigitTimeSortsWholeButSpreadsByItsFirstFive) {
    // The sort compares 123456 with 12350 and puts the latter first. The spread cuts the longer
    // time to 12345: a difference of 5 on a mean of 12347.5 is about 0.04%, which prints as 0.0
    // but is above zero and therefore still shown.
    Fill({"Max_ZRN_IA32_1_a\t8\t123456", "Max_ZRN_IA32_1_a\t8\t12350"});
    Runs.SortReport();
    EXPECT_EQ(Report.Lines(),
              (TLines{"Max_ZRN_IA32_1_a\t8\t12350", "Max_ZRN_IA32_1_a\t8\t123456"}));
    Runs.ShowMaxSpread();
    EXPECT_EQ(Display.Text(TInfoBox::Bench1), "12350");
    EXPECT_EQ(Display.Text(TInfoBox::Bench2), "12345");
    EXPECT_EQ(Display.Text(TInfoBox::MaxSpreadBenchPercentage), "0.0");
}

TEST_F(RankingTest, SortFailsOnATextKeepingTheExchangesMadeSoFar) {
    struct TCase {
        const char* Line;
        const char* Message;
    };
    const TCase cases[] = {
        {"Max_TQW_IA32_1_a\tPassed", "'Passed' is not a valid floating point value"},
        {"Max_TQW_IA32_1_a\tFailed", "'Failed' is not a valid floating point value"},
        {"Max_TQW_IA32_1_b\tC", "'C' is not a valid floating point value"},
    };
    for (const TCase& c : cases) {
        Report.Clear();
        // The first step exchanges 20 and 10; the second compares 20 with the text and raises. The
        // report must then hold 10, 20 and the text, not its original order.
        Fill({"Max_ZRN_IA32_1_a\t8\t20", "Max_ZRN_IA32_1_a\t8\t10", c.Line});
        EXPECT_EQ(ErrorOf([&] { Runs.SortReport(); }), c.Message);
        EXPECT_EQ(Report.Lines(),
                  (TLines{"Max_ZRN_IA32_1_a\t8\t10", "Max_ZRN_IA32_1_a\t8\t20", c.Line}));
    }
}

// The colour follows the exact spread, not the printed one. 1000 and 1051 give 4.97, printed as
// 5.0 and yellow; 1000 and 1052 give 5.07, printed as 5.1 and red.
TEST_F(RankingTest, MaxSpreadShowsPercentNameTimesAndColour) {
    struct TCase {
        const char* First;
        const char* Second;
        const char* Percent;
        TColour Colour;
    };
    // 99 and 101 lie exactly 2% apart, 39 and 41 exactly 5%: each limit keeps its colour.
    const TCase cases[] = {
        {"1000", "1100", "9.5", clResultRed},    {"1000", "1020", "2.0", clResultGreen},
        {"99", "101", "2.0", clResultGreen},     {"1000", "1021", "2.1", clResultYellow},
        {"1000", "1051", "5.0", clResultYellow}, {"39", "41", "5.0", clResultYellow},
        {"1000", "1052", "5.1", clResultRed},
    };
    for (const TCase& c : cases) {
        // All cases use the same name, so lines left from the case before would pair with the new
        // ones and could give a larger spread.
        Report.Clear();
        Fill({std::string("Max_TQW_IA32_1_a\t4\t") + c.First,
              std::string("Max_TQW_IA32_1_a\t4\t") + c.Second});
        Runs.ShowMaxSpread();
        SCOPED_TRACE(c.Second);
        EXPECT_EQ(Display.Text(TInfoBox::MaxSpreadBenchPercentage), c.Percent);
        EXPECT_EQ(Display.Colours.at(TInfoBox::MaxSpreadBenchPercentage), c.Colour);
        EXPECT_EQ(Display.Text(TInfoBox::FunctionName), "Max_TQW_IA32_1_a");
        EXPECT_EQ(Display.Text(TInfoBox::Bench1), c.First);
        EXPECT_EQ(Display.Text(TInfoBox::Bench2), c.Second);
    }
}

TEST_F(RankingTest, MaxSpreadKeepsTheLargestAndRepaintsAtEachNewMaximum) {
    Fill({"Max_TQW_IA32_1_a\t4\t1000", "Max_TQW_IA32_1_b\tC\t1000", "Max_TQW_IA32_1_a\t4\t1010",
          "Max_TQW_IA32_1_b\tC\t1300", "Max_TQW_IA32_1_a\t4\t1100"});
    // Copies the percentage at the moment of each repaint, since after the run the display shows
    // only the last maximum.
    std::vector<std::string> shownAtRepaint;
    Display.OnRepaint = [&] {
        shownAtRepaint.push_back(Display.Text(TInfoBox::MaxSpreadBenchPercentage));
    };
    // Pairs are taken by their first line, so 1000/1100 of a, whose second line is the last in the
    // report, comes before 1000/1300 of b.
    Runs.ShowMaxSpread();
    // a: 1000/1010 (1.0), 1000/1100 (9.5); b: 1000/1300 (26.1); a: 1010/1100 (8.5) is smaller.
    EXPECT_EQ(shownAtRepaint, (TLines{"1.0", "9.5", "26.1"}));
    EXPECT_EQ(Display.Text(TInfoBox::FunctionName), "Max_TQW_IA32_1_b");
    EXPECT_EQ(Display.Colours.at(TInfoBox::MaxSpreadBenchPercentage), clResultRed);
    // Within one new maximum the edits are written in this order.
    const std::vector<TInfoBox> order = {TInfoBox::Bench1, TInfoBox::Bench2,
                                         TInfoBox::MaxSpreadBenchPercentage,
                                         TInfoBox::FunctionName};
    // The first four log entries belong to the first maximum, 1000/1010; the order of later writes
    // is not checked here.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(Display.TextLog[i].first, order[i]);
}

// The fixture's clock moves on by 1 ns at each reading.
TEST_F(RankingTest, NewMaximaThatCannotBeSeenAreLeftOutAndTheLastOneShows) {
    struct TCase {
        std::int64_t ShortestVisible;
        TLines ShownAtRepaint;
    };
    // The three maxima are found within a few clock readings. With a limit of 0 or 1 ns each is
    // painted; with 10 ns the first two are replaced before they would have been visible, and only
    // 26.1 is painted.
    const TCase cases[] = {
        {0, {"1.0", "9.5", "26.1"}},
        {1, {"1.0", "9.5", "26.1"}},
        {10, {"26.1"}},
    };
    for (const TCase& c : cases) {
        Report.Clear();
        Display.TextLog.clear();
        Display.ShortestVisible = c.ShortestVisible;
        Fill({"Max_TQW_IA32_1_a\t4\t1000", "Max_TQW_IA32_1_b\tC\t1000", "Max_TQW_IA32_1_a\t4\t1010",
              "Max_TQW_IA32_1_b\tC\t1300", "Max_TQW_IA32_1_a\t4\t1100"});
        TLines shownAtRepaint;
        Display.OnRepaint = [&] {
            shownAtRepaint.push_back(Display.Text(TInfoBox::MaxSpreadBenchPercentage));
        };
        Runs.ShowMaxSpread();
        EXPECT_EQ(shownAtRepaint, c.ShownAtRepaint) << c.ShortestVisible;
        // The final content must be the same for each limit: leaving out a maximum may only spare
        // a repaint, never change the result.
        EXPECT_EQ(Display.Text(TInfoBox::FunctionName), "Max_TQW_IA32_1_b");
        EXPECT_EQ(Display.Text(TInfoBox::Bench1), "1000");
        EXPECT_EQ(Display.Text(TInfoBox::Bench2), "1300");
        EXPECT_EQ(Display.Colours.at(TInfoBox::MaxSpreadBenchPercentage), clResultRed);
    }
}

TEST_F(RankingTest, AnUndefinedSpreadShowsTheWaitingMaximumFirst) {
    // So long a limit keeps the maxima waiting: 10/20 gives 66.7, then 10/25 gives 85.7 and takes
    // its place. The two zeros then raise the error, and the 85.7 must be painted before it leaves
    // the analysis.
    Display.ShortestVisible = 1000;
    Fill({"Max_TQW_Pas_1_a\t0\t10", "Max_TQW_Pas_1_a\t0\t20", "Max_TQW_Pas_1_a\t0\t25",
          "Max_Ulk_Pas_1_b\t0", "Max_Ulk_Pas_1_b\t0"});
    for (auto show : {&TSingleRuns::ShowMaxSpread, &TSingleRuns::ShowAlignmentSpread}) {
        // Both analyses write to the same display, and "25" is still there from the first; the
        // count starts again so that the second has to do its own repaint.
        Display.RepaintCount = 0;
        EXPECT_EQ(ErrorOf([&] { (Runs.*show)(); }), "Invalid floating point operation");
        EXPECT_EQ(Display.Text(TInfoBox::Bench2), "25");
        EXPECT_EQ(Display.RepaintCount, 1);
    }
}

TEST_F(RankingTest, TiesGoToThePairWhoseLinesComeFirst) {
    // The same value written two ways tells the pairs apart.
    Fill({"Max_ZRN_IA32_1_b\t0\t1000", "Max_ZRN_IA32_1_b\t0\t1100", "Max_ZRN_IA32_1_b\t0\t1100.0",
          "Max_ZRN_IA32_1_d\t4\t1000", "Max_ZRN_IA32_1_d\t4\t1100"});
    // Three pairs have the same spread of 9.5. Only a greater one replaces the maximum, so the
    // first pair stays and there is a single repaint; the second pair would have shown "1100." and
    // the third the name ending in d.
    Runs.ShowMaxSpread();
    EXPECT_EQ(Display.Text(TInfoBox::FunctionName), "Max_ZRN_IA32_1_b");
    EXPECT_EQ(Display.Text(TInfoBox::Bench2), "1100");
    EXPECT_EQ(Display.RepaintCount, 1);
}

TEST_F(RankingTest, AlignmentSpreadComparesTheCopiesOfOneImplementation) {
    Fill({"Max_ZRN_IA32_1_a\t8\t1000", "Max_ZRN_IA32_1_c\tC\t1100"});
    // The two names differ in their copy letter, so the spread within one name finds no pair and
    // writes nothing. The texts checked below therefore come from the alignment analysis.
    Runs.ShowMaxSpread();
    EXPECT_TRUE(Display.TextLog.empty());
    Runs.ShowAlignmentSpread();
    EXPECT_EQ(Display.Text(TInfoBox::AlignMaxSpreadBenchPercentage), "9.5");
    EXPECT_EQ(Display.Text(TInfoBox::AlignFunctionName1), "Max_ZRN_IA32_1_a");
    EXPECT_EQ(Display.Text(TInfoBox::AlignFunctionName2), "Max_ZRN_IA32_1_c");
    EXPECT_EQ(Display.Text(TInfoBox::Bench1), "1000");
    EXPECT_EQ(Display.Text(TInfoBox::Bench2), "1100");
    // The alignment percentage is written without a colour, unlike the maximum spread.
    EXPECT_EQ(Display.Colours.count(TInfoBox::AlignMaxSpreadBenchPercentage), 0u);
    EXPECT_EQ(Display.RepaintCount, 1);
}

TEST_F(RankingTest, AlignmentSpreadTakesOnlyLowerCaseCopyLetters) {
    struct TCase {
        const char* First;
        const char* Second;
        bool Compared;
    };
    const TCase cases[] = {
        {"Max_ZRN_IA32_1_a", "Max_ZRN_IA32_1_a", true}, // the same copy twice
        {"Max_ZRN_IA32_1_b", "Max_ZRN_IA32_1_d", true},
        {"Max_ZRN_IA32_1_a", "Max_ZRN_IA32_1_A", false},
        {"Max_ZRN_IA32_1_e", "Max_ZRN_IA32_1_a", false},
        {"Max_ZRN_IA32_1_a", "Max_TQW_IA32_1_a", false},
        {"a", "b", true}, // both shorter than a suffix: empty implementation names
    };
    for (const TCase& c : cases) {
        Report.Clear();
        Display.TextLog.clear();
        // The times differ in each case, so a pair that is compared has a spread above zero and
        // must write to the log; an empty log means that the names did not match.
        Fill({std::string(c.First) + "\t0\t1000", std::string(c.Second) + "\t0\t1100"});
        Runs.ShowAlignmentSpread();
        EXPECT_EQ(!Display.TextLog.empty(), c.Compared) << c.First << " " << c.Second;
    }
}

TEST_F(RankingTest, SpreadsReadNoNumberAsZero) {
    // "Passed" counts as 0, so the spread is 100 on a mean of 50, or 200%, the most that two
    // values of zero or more can reach. The panel shows the text itself, cut to five characters.
    Fill({"Max_RTL_IA32_1_a\tPassed", "Max_RTL_IA32_1_a\t0\t100"});
    Runs.ShowMaxSpread();
    EXPECT_EQ(Display.Text(TInfoBox::MaxSpreadBenchPercentage), "200.0");
    EXPECT_EQ(Display.Text(TInfoBox::Bench1), "Passe");
}

TEST_F(RankingTest, SpreadOfValuesThatAddUpToZeroEndsTheAnalysis) {
    struct TCase {
        const char* First;
        const char* Second;
        const char* Message;
    };
    // Two texts without a number add up to zero just as two zeros do. The message depends on the
    // first value: 0 gives the invalid operation, 5 the division by zero.
    const TCase cases[] = {
        {"0", "0", "Invalid floating point operation"},
        {"Passed", "Failed", "Invalid floating point operation"},
        {"5", "-5", "Floating point division by zero"},
    };
    for (const TCase& c : cases) {
        for (auto show : {&TSingleRuns::ShowMaxSpread, &TSingleRuns::ShowAlignmentSpread}) {
            Report.Clear();
            Display.TextLog.clear();
            // The first pair shows; the second raises; the third is never reached.
            Fill({"Max_TQW_Pas_1_a\t0\t10", "Max_TQW_Pas_1_a\t0\t20",
                  std::string("Max_Ulk_Pas_1_b\t") + c.First,
                  std::string("Max_Ulk_Pas_1_b\t") + c.Second, "Max_RTL_IA32_1_c\tC\t10",
                  "Max_RTL_IA32_1_c\tC\t90"});
            EXPECT_EQ(ErrorOf([&] { (Runs.*show)(); }), c.Message);
            // The last pair, 10 and 90, has a spread of 160 against 66.7 for the first, so it
            // would have put "90" here if the analysis had gone on after the error.
            EXPECT_EQ(Display.Text(TInfoBox::Bench2), "20");
        }
    }
}

TEST_F(RankingTest, NumbersFollowTheLocalesDecimalSeparator) {
    TFakeUserLocale comma(",");
    // Works on the fixture's report and display but reads and prints numbers with a comma, so the
    // fixture's own Runs is not used in this test.
    TSingleRuns runs(Report, Insight, Display, comma, Clock, Conditions, Counters);
    Fill({"Max_ZRN_IA32_1_a\t8\t2,5", "Max_ZRN_IA32_1_a\t8\t1,5"});
    runs.SortReport();
    runs.ShowMaxSpread();
    EXPECT_EQ(Report.Get(0), "Max_ZRN_IA32_1_a\t8\t1,5");
    EXPECT_EQ(Display.Text(TInfoBox::MaxSpreadBenchPercentage), "50,0");
    // Under this locale a point is no decimal separator, so the same time written as "1.5" is a
    // text and stops the sort.
    Report.Add("Max_ZRN_IA32_1_a\t8\t1.5");
    EXPECT_EQ(ErrorOf([&] { runs.SortReport(); }), "'1.5' is not a valid floating point value");
}

} // namespace
