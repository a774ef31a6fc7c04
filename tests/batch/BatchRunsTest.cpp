/*
 * Drives TBatchRuns through its button handlers and checks which candidates run, in which order,
 * and what reaches the report, the captions, the logs and the progress callback. Batch gets its
 * single tests from Tests() and its outside effects from Services(); both record into the fixture
 * instead of measuring or writing files. The benchmark click still goes through the real sort and
 * spreads, which read the report's lines back.
 */
#include "runs/BatchRuns.h"

#include "platform/ElapsedClock.h"
#include "platform/KestleError.h"
#include "runs/TestRuns.h"
#include "tests/runs/FakeRunDisplay.h"
#include "tests/support/FakeUserLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Batch runs over single tests that append their lines at once; the sort and
// the spreads are the real ones, so a line they cannot read still stops a batch.
class BatchRunsTest : public ::testing::Test {
protected:
    BatchRunsTest() {
        // Notes every selection event, so tests can tell which candidates a batch selected and
        // whether it touched the selection at all.
        Display.SelectionHandler = [this](int index) { Selections.push_back(index); };
    }

    TSingleTests Tests() {
        TSingleTests tests = SingleTestsOf(Runs);
        // Has to be replaced before the click handler below, which captures a copy of tests: a
        // later replacement would leave the real benchmark in that copy.
        tests.RunBenchmark = [this] {
            const std::string name = Display.CandidateName(Display.SelectedIndex());
            // The time grows with the number of lines already there, 1000 for the first and 1002
            // for the third, so sorting by time keeps the order of the runs.
            Report.Add(name + "\t0\t" + std::to_string(1000 + Report.Count()));
        };
        tests.BenchmarkButtonClick = [this, tests] {
            tests.RunBenchmark();
            tests.SortReport();
            tests.ShowMaxSpread();
            tests.ShowAlignmentSpread();
        };
        tests.ValidateButtonClick = [this] {
            Report.Add(Display.CandidateName(Display.SelectedIndex()) + "\tPassed");
        };
        return tests;
    }

    // Called while Batch is being initialised, before the recording members declared after it
    // exist. The lambdas therefore only store this and reach those members when called, which also
    // lets a test set PriorityFails afterwards.
    TBatchServices Services() {
        return {
            [this] {
                if (PriorityFails)
                    throw KestleError("SetThreadPriority to THREAD_PRIORITY_ABOVE_NORMAL failed");
                ++PriorityRaises;
            },
            [this](const std::string& fileName, TRunKind) { LogsWritten.push_back(fileName); },
            "Benchmark.txt", "Validation.txt",
            [this](TRunKind, const std::string& line, int done, int count) {
                Progress.push_back(line + " " + std::to_string(done) + "/" + std::to_string(count));
            }};
    }

    // Cuts each line at its first tab; a line without one is returned whole.
    std::vector<std::string> NamesInReport() const {
        std::vector<std::string> names;
        for (const std::string& line : Report.Lines())
            names.push_back(line.substr(0, line.find('\t')));
        return names;
    }

    TReportLines Report;
    TFakeRunDisplay Display;
    TFakeUserLocale Locale;
    TFakeElapsedClock Clock{0, 1'000'000};
    // Runs refers to the four members above, and Batch uses Runs through Tests(), so this order of
    // declaration has to stay.
    TTestRuns Runs{Report, Display, Locale, Clock};
    TBatchRuns Batch{Tests(), Report, Display, Services()};
    std::vector<int> Selections;
    std::vector<std::string> LogsWritten;
    std::vector<std::string> Progress;
    int PriorityRaises = 0;
    bool PriorityFails = false;
};

TEST_F(BatchRunsTest, BenchmarkAllRunsEveryCandidateSortedAndWritesOneLog) {
    Batch.BenchmarkAllButtonClick();
    EXPECT_EQ(PriorityRaises, 1);
    ASSERT_EQ(Report.Count(), 24);
    // Index 0 is already selected at start: no selection event fires for it.
    EXPECT_EQ(Selections.front(), 1);
    EXPECT_EQ(Selections.size(), 23u);
    EXPECT_EQ(NamesInReport().front(), "Max_RTL_IA32_1_a");
    EXPECT_EQ(NamesInReport().back(), "Max_Ulk_Pas_1_d");
    EXPECT_EQ(Display.Selected, 23);
    EXPECT_EQ(Display.Captions[TRunButton::BenchmarkAll], "Benchmark All");
    EXPECT_EQ(LogsWritten, std::vector<std::string>{"Benchmark.txt"});
    ASSERT_EQ(Progress.size(), 24u);
    // The third candidate found two lines in the report, hence 1002, and is reported as 3 of 24.
    EXPECT_EQ(Progress[2], "Max_RTL_IA32_1_c\t0\t1002 3/24");
}

TEST_F(BatchRunsTest, PriorityFailureRunsNothing) {
    PriorityFails = true;
    EXPECT_THROW(Batch.BenchmarkAllButtonClick(), KestleError);
    EXPECT_EQ(Report.Count(), 0);
    // Uses count because indexing would create the entry. No caption at all means that the
    // priority is raised before the button's caption is changed.
    EXPECT_EQ(Display.Captions.count(TRunButton::BenchmarkAll), 0u);
    EXPECT_TRUE(LogsWritten.empty());
}

TEST_F(BatchRunsTest, ValidateAllAfterBenchmarkAllCompletesAndALaterBenchmarkFailsAtItsSort) {
    Batch.BenchmarkAllButtonClick();
    Batch.ValidateAllButtonClick();
    ASSERT_EQ(Report.Count(), 48);
    // Validation appends without sorting, so its lines follow the 24 benchmark lines in the order
    // of the candidates.
    EXPECT_EQ(Report.Get(24), "Max_RTL_IA32_1_a\tPassed");
    EXPECT_EQ(Report.Get(47), "Max_Ulk_Pas_1_d\tPassed");
    EXPECT_EQ(Display.Captions[TRunButton::ValidateAll], "Validate All");
    EXPECT_EQ(LogsWritten, (std::vector<std::string>{"Benchmark.txt", "Validation.txt"}));

    try {
        Batch.BenchmarkAllButtonClick();
        FAIL() << "the sort read a validation line";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "'Passed' is not a valid floating point value");
    }
    // The first candidate's line is in, the rest never ran, and no log was written.
    EXPECT_EQ(Report.Count(), 49);
    EXPECT_EQ(Display.Captions[TRunButton::BenchmarkAll], "Running");
    EXPECT_EQ(LogsWritten.size(), 2u);
}

TEST_F(BatchRunsTest, SpreadTestBenchmarksTheSelectedCandidate21Times) {
    Display.SetSelectedIndex(7);
    // Selecting index 7 fired an event of its own; it is dropped so that the check below sees only
    // what the batch selects.
    Selections.clear();
    Batch.SpreadTestButtonClick();
    EXPECT_EQ(NamesInReport(), std::vector<std::string>(21, "Max_TQW_IA32_1_d"));
    EXPECT_TRUE(Selections.empty());
    EXPECT_EQ(Display.Captions[TRunButton::SpreadTest], "Spread Test");
    EXPECT_TRUE(LogsWritten.empty());
}

TEST_F(BatchRunsTest, BenchTestRunsForwardExtraAndBackwardThreeTimes) {
    Batch.BenchTestButtonClick();
    // Three cycles of 24 forward, 1 extra and 24 backward runs: 3 * 49 = 147.
    ASSERT_EQ(Report.Count(), 147);
    // The fake times grow with every line, so the sorted report is in the order of the runs.
    const std::vector<std::string> names = NamesInReport();
    for (int cycle = 0; cycle < 3; ++cycle) {
        const int start = cycle * 49;
        for (int i = 0; i < 24; ++i) {
            EXPECT_EQ(names[start + i], CandidateTable[i].DisplayName);
            // The backward half starts after the extra run: in the first cycle names[25] is
            // candidate 23 and names[48] is candidate 0.
            EXPECT_EQ(names[start + 25 + i], CandidateTable[23 - i].DisplayName);
        }
        // The extra run takes the candidate with the cycle's number: in the last cycle start is
        // 98, and names[122] is candidate 2.
        EXPECT_EQ(names[start + 24], CandidateTable[cycle].DisplayName)
            << "extra of cycle " << cycle;
    }
    // The last backward run ends on candidate 0, which stays selected.
    EXPECT_EQ(Display.Selected, 0);
    EXPECT_EQ(Display.Captions[TRunButton::BenchTest], "Bench Test");
}

} // namespace
