/*
 * Repeats the single tests over the candidates, driving them through the display: a batch selects
 * an index, and the test that follows works on that selection. The tests come in as functions, and
 * the report they add to is shared with this class. Benchmark All and Validate All tell the
 * observer of each candidate and append one log block at the end; Spread Test and Bench Test do
 * neither.
 */
#include "runs/BatchRuns.h"

#include "runs/TestRuns.h"

#include <utility>

// The functions hold a reference to `runs`, which must outlive them. They are matched to the
// fields by position alone and share one type, so a swapped pair would still compile.
TSingleTests SingleTestsOf(TTestRuns& runs) {
    return {[&runs] { runs.RunBenchmark(); },        [&runs] { runs.BenchmarkButtonClick(); },
            [&runs] { runs.SortReport(); },          [&runs] { runs.ShowMaxSpread(); },
            [&runs] { runs.ShowAlignmentSpread(); }, [&runs] { runs.ValidateButtonClick(); }};
}

TBatchRuns::TBatchRuns(TSingleTests tests, TReportLines& report, IRunDisplay& display,
                       TBatchServices services)
    : Tests(std::move(tests)), Report(report), Display(display), Services(std::move(services)) {}

// `done` counts from 1, so the last call of a batch has `done` equal to `count`. Without an
// observer, or with an empty report, nothing is told.
void TBatchRuns::ReportCandidateFinished(TRunKind kind, int done, int count) {
    // Right after a single test its line is the report's last; the sort comes later.
    if (Services.CandidateFinished && Report.Count() > 0)
        Services.CandidateFinished(kind, Report.Get(Report.Count() - 1), done, count);
}

void TBatchRuns::BenchmarkAllButtonClick() {
    Services.RaiseThreadPriority();
    Display.SetCaption(TRunButton::BenchmarkAll, "Running");
    const int count = Display.CandidateCount();
    for (int i = 0; i < count; ++i) {
        Display.SetSelectedIndex(i);
        // RunBenchmark is used here and the sorting done separately below, so that
        // ReportCandidateFinished still finds the new line at the end of the report.
        Tests.RunBenchmark();
        ReportCandidateFinished(TRunKind::rkBenchmark, i + 1, count);
        Tests.SortReport();
        Tests.ShowMaxSpread();
        Tests.ShowAlignmentSpread();
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::BenchmarkAll, "Benchmark All");
    Services.AppendLogBlock(Services.BenchmarkFileName, TRunKind::rkBenchmark);
}

void TBatchRuns::ValidateAllButtonClick() {
    Display.SetCaption(TRunButton::ValidateAll, "Running");
    Display.Repaint();
    const int count = Display.CandidateCount();
    for (int i = 0; i < count; ++i) {
        Display.SetSelectedIndex(i);
        Tests.ValidateButtonClick();
        ReportCandidateFinished(TRunKind::rkValidation, i + 1, count);
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::ValidateAll, "Validate All");
    Services.AppendLogBlock(Services.ValidationFileName, TRunKind::rkValidation);
}

// Selects nothing itself: all the repeats go to whichever candidate is selected when the button is
// clicked.
void TBatchRuns::SpreadTestButtonClick() {
    Display.SetCaption(TRunButton::SpreadTest, "Running");
    for (int i = 0; i < SpreadTestRepeatCount; ++i) {
        Tests.BenchmarkButtonClick();
        Tests.SortReport();
        Tests.ShowMaxSpread();
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::SpreadTest, "Spread Test");
}

// Visits `count` indices from `first` on; with first 4, step -1 and count 5 these are 4, 3, 2, 1,
// 0. The caller must keep them within the list.
void TBatchRuns::BenchmarkEachCandidate(int first, int step, int count) {
    for (int n = 0, i = first; n < count; ++n, i += step) {
        Display.SetSelectedIndex(i);
        Tests.BenchmarkButtonClick();
        Display.Repaint();
    }
}

// Each cycle goes up the list, runs one extra candidate and comes back down: 10 candidates make 21
// benchmarks a cycle and 63 in all. The extra index runs from 0 to 2, so the list needs at least
// three candidates.
void TBatchRuns::BenchTestButtonClick() {
    Display.SetCaption(TRunButton::BenchTest, "Running");
    for (int cycle = 0; cycle < BenchTestCycleCount; ++cycle) {
        const int count = Display.CandidateCount();
        BenchmarkEachCandidate(0, 1, count);
        // The cycle's number doubles as the index of its extra candidate.
        Display.SetSelectedIndex(cycle);
        Tests.BenchmarkButtonClick();
        BenchmarkEachCandidate(count - 1, -1, Display.CandidateCount());
    }
    Display.SetCaption(TRunButton::BenchTest, "Bench Test");
}
