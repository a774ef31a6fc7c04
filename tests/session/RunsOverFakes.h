#pragma once
#include "judge/InsightModel.h"
#include "session/SingleRuns.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRunDisplay.h"
#include "tests/support/FakeSystemConditions.h"
#include "tests/support/FakeThreadCounters.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/InstantTimedSection.h"

#include <cstdint>

// Test runs over an empty report and records, the fake window, locale and
// system conditions, a clock whose readings start at `firstReading` and
// move on by `step`, and the real timed section over one pass.
struct TRunsOverFakes {
    explicit TRunsOverFakes(std::int64_t firstReading = 0, std::int64_t step = 1)
        : Clock(firstReading, step) {}

    TReportLines Report;
    TFakeUserLocale Locale;
    TInsightRecords Insight{Locale};
    TFakeRunDisplay Display;
    TFakeClock Clock;
    TFakeSystemConditions Conditions;
    TFakeThreadCounters Counters;
    TSingleRuns Runs{Report, Insight,    Display,  Locale,
                     Clock,  Conditions, Counters, OnePassTimedSection};
};
