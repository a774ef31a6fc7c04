#pragma once
#include "platform/ThreadCounters.h"

// Counters as a test sets them: refused with `Refusal`, else `Counts` at
// every Stop after a Start. Starts and stops are counted.
class TFakeThreadCounters final : public IThreadCounters {
public:
    std::optional<std::string> Refusal;
    std::optional<TCounterCounts> Counts;
    int Starts = 0, Stops = 0;

    std::optional<std::string> Start() override {
        ++Starts;
        Started = !Refusal;
        return Refusal;
    }
    std::optional<TCounterCounts> Stop() override {
        ++Stops;
        const bool started = Started;
        Started = false;
        return started ? Counts : std::nullopt;
    }

private:
    bool Started = false;
};
