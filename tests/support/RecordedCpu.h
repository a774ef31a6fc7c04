#pragma once
#include "cpuid/TarnwickCPUID.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// A processor for tests that answers CPUID from recorded register values.
// A leaf not recorded answers zeros; a leaf recorded with several answers
// gives them in turn and then repeats the last. Put it in place of the real
// processor with TCpuProbesOverride.
class TRecordedCpu final : public ICpuProbes {
public:
    TRecordedCpu() = default;
    explicit TRecordedCpu(const std::map<std::uint32_t, TCpuidResult>& leaves) {
        for (const auto& [leaf, answer] : leaves)
            Answers[leaf] = {answer};
    }

    void Record(std::uint32_t leaf, std::vector<TCpuidResult> answersInTurn) {
        Answers[leaf] = std::move(answersInTurn);
    }

    bool HasCpuid = true;
    bool HasFpu = true;
    // Make the SSE test, or the execution of one leaf, raise a real
    // invalid-instruction fault.
    bool SseFaults = false;
    std::optional<std::uint32_t> FaultingLeaf;

    std::size_t Executions(std::uint32_t leaf) const {
        std::lock_guard lock(Lock);
        const auto found = ExecutionCounts.find(leaf);
        return found == ExecutionCounts.end() ? 0 : found->second;
    }

    TCpuidResult Cpuid(std::uint32_t leaf) override {
        if (FaultingLeaf == leaf)
            RaiseInvalidInstruction();
        std::lock_guard lock(Lock);
        const std::size_t turn = ExecutionCounts[leaf]++;
        const auto found = Answers.find(leaf);
        if (found == Answers.end() || found->second.empty())
            return {};
        const std::vector<TCpuidResult>& answers = found->second;
        return answers[std::min(turn, answers.size() - 1)];
    }
    bool IdFlagToggles() override { return HasCpuid; }
    bool FpuAnswers() override { return HasFpu; }
    void RunSseInstruction() override {
        if (SseFaults)
            RaiseInvalidInstruction();
    }

private:
    static void RaiseInvalidInstruction() { asm volatile("ud2"); }

    std::map<std::uint32_t, std::vector<TCpuidResult>> Answers;
    std::map<std::uint32_t, std::size_t> ExecutionCounts;
    mutable std::mutex Lock;
};
