#pragma once
#include "platform/ToolRun.h"

#include <vector>

// A tool runner that starts nothing: it keeps each run asked for and
// answers with the outcomes it is given, in turn, the last one again.
class TFakeToolRuns : public IToolRuns {
public:
    TToolOutcome Run(const TToolRun& run) override {
        Runs.push_back(run);
        if (Outcomes.empty())
            return {TToolEnd::teNotFound, 0, "No such file or directory", std::nullopt};
        const TToolOutcome outcome = Outcomes.front();
        if (Outcomes.size() > 1)
            Outcomes.erase(Outcomes.begin());
        return outcome;
    }

    std::vector<TToolOutcome> Outcomes;
    std::vector<TToolRun> Runs;
};

// For the tests that load no source: no tool can be started.
inline IToolRuns& NoToolRuns() {
    class TNoToolRuns : public IToolRuns {
    public:
        TToolOutcome Run(const TToolRun&) override {
            return {TToolEnd::teNotFound, 0, "No such file or directory", std::nullopt};
        }
    };
    static TNoToolRuns none;
    return none;
}
