#pragma once
#include "runs/ReportLines.h"
#include "runs/RunDisplay.h"

#include <cstdint>

class IUserLocale;
class IElapsedClock;

// The tests that the main window's buttons run. They work on the report and on
// what the display shows, so they run the same with a window or without one.
class TTestRuns {
public:
    TTestRuns(TReportLines& report, IRunDisplay& display, const IUserLocale& locale,
              IElapsedClock& clock);

    // Benchmark
    void BenchmarkButtonClick();
    void RunBenchmark();

    // Ranking and spreads
    void SortReport();
    void ShowMaxSpread();
    void ShowAlignmentSpread();

    // Validation
    void ValidateButtonClick();
    void ValidateActiveFunction();
    bool ValidateSmallRange();
    bool ValidateWideRange();
    bool ValidateTopRange();

    // Alignment check
    void AlignCheckButtonClick();

private:
    TReportLines& Report;
    IRunDisplay& Display;
    const IUserLocale& Locale;
    IElapsedClock& Clock;
};
