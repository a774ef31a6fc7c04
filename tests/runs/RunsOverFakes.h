#pragma once
#include "FakeRunDisplay.h"
#include "runs/SingleRuns.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeUserLocale.h"

#include <cstdint>

// Test runs over an empty report, the fake window and locale, and a clock
// whose readings start at `firstReading` and move on by `step`.
struct TRunsOverFakes {
    explicit TRunsOverFakes(std::int64_t firstReading = 0, std::int64_t step = 1)
        : Clock(firstReading, step) {}

    TReportLines Report;
    TFakeRunDisplay Display;
    TFakeUserLocale Locale;
    TFakeClock Clock;
    TSingleRuns Runs{Report, Display, Locale, Clock};
};
