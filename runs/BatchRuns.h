#pragma once
#include "runs/ReportLines.h"
#include "runs/ResultLog.h"
#include "runs/RunDisplay.h"

#include <functional>
#include <string>

class TTestRuns;

constexpr int SpreadTestRepeatCount = 21;
constexpr int BenchTestCycleCount = 3;

// The single tests that a batch repeats.
struct TSingleTests {
    std::function<void()> RunBenchmark;
    std::function<void()> BenchmarkButtonClick;
    std::function<void()> SortReport;
    std::function<void()> ShowMaxSpread;
    std::function<void()> ShowAlignmentSpread;
    std::function<void()> ValidateButtonClick;
};
TSingleTests SingleTestsOf(TTestRuns& runs);

// What the batch runs need beyond the single tests: the thread priority, the
// logs, and an observer told of every candidate a batch has finished.
struct TBatchServices {
    std::function<void()> RaiseThreadPriority;
    std::function<void(const std::string& fileName, TRunKind kind)> AppendLogBlock;
    std::string BenchmarkFileName;
    std::string ValidationFileName;
    // Called with the candidate's report line, its place in the batch and the batch size.
    std::function<void(TRunKind kind, const std::string& line, int done, int count)>
        CandidateFinished;
};

// The buttons that repeat the single tests over many candidates. An error in
// a batch ends it where it stands: the caption stays "Running", no log is written.
class TBatchRuns {
public:
    TBatchRuns(TSingleTests tests, TReportLines& report, IRunDisplay& display,
               TBatchServices services);

    void BenchmarkAllButtonClick();
    void ValidateAllButtonClick();
    void SpreadTestButtonClick();
    void BenchTestButtonClick();

private:
    void ReportCandidateFinished(TRunKind kind, int done, int count);
    void BenchmarkEachCandidate(int first, int step, int count);

    TSingleTests Tests;
    TReportLines& Report;
    IRunDisplay& Display;
    TBatchServices Services;
};
