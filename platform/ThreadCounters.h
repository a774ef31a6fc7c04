#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What the processor's performance counters counted of one thread's
// user-mode work.
struct TCounterCounts {
    std::uint64_t Cycles = 0;
    std::uint64_t Instructions = 0;
    std::uint64_t BranchMisses = 0;
};

// The performance counters of the calling thread, started and stopped
// around the work they count, never inside it.
class IThreadCounters {
public:
    virtual ~IThreadCounters() = default;
    // Starts counting the calling thread from zero; where the kernel refuses
    // the counters, returns why and nothing counts.
    virtual std::optional<std::string> Start() = 0;
    // Stops what Start started and gives the counts since; none where nothing
    // was started, or where the counters ran only part of the time because
    // others shared them.
    virtual std::optional<TCounterCounts> Stop() = 0;
};
