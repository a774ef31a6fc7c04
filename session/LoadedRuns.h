#pragma once
#include "candidates/LoadedCopies.h"
#include "session/SingleRuns.h"

#include <cstdint>
#include <optional>
#include <string>

// A whole validation or benchmark of a loaded copy may take this long before
// the copy counts as hung, unless --time-limit sets another: far above what
// a Max routine needs for either.
constexpr std::int64_t LoadedRunLimitNanoseconds = 300'000'000'000;

// What one validation or benchmark of a loaded copy came to.
struct TLoadedCopyOutcome {
    std::string Name; // "MyMax_a"
    // Why the copy failed: the calling rule it broke on its first calls ("it
    // changed EBX", "it did not return within 1 s"), or the fault that
    // stopped its run ("it stopped with a memory fault").
    std::optional<std::string> Breach;
    // Of a validation: the three ranges right and no breach.
    bool Passed = false;
    // Of a benchmark that ran to its end: its report line's figure.
    std::optional<std::int64_t> Milliseconds;
    // The run's time limit stopped it.
    bool TimedOut = false;
    // Not run: another copy of its routine had timed out; Breach says which.
    bool Skipped = false;
};

// The single tests run on a loaded copy as on a built-in one, through the
// same steps: ActiveMaxFunction points at the copy while it runs and is
// back where it was afterwards. The copy is first called through the guard
// of the calling rule; then its run goes under the fault guard with the
// limit above, so that nothing it does ends the program.
class TLoadedCopyRuns {
public:
    explicit TLoadedCopyRuns(TSingleRuns& runs) : Runs(runs) {}

    // How long a whole validation or benchmark of a copy may take.
    std::int64_t LimitNanoseconds() const { return Limit; }
    void SetLimitNanoseconds(std::int64_t limit) { Limit = limit; }

    // Its line, "MyMax_a<TAB>Passed" or "Failed", goes to the report;
    // failed also when it breaks the calling rule or faults.
    TLoadedCopyOutcome Validate(const TLoadedCopy& copy);
    // Its line goes to the report and its record to the Insight records,
    // as a built-in's; a copy that breaks the rule or faults writes neither.
    TLoadedCopyOutcome Benchmark(const TLoadedCopy& copy);

private:
    TSingleRuns& Runs;
    std::int64_t Limit = LoadedRunLimitNanoseconds;
};
