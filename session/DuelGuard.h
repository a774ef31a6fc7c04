#pragma once
#include "measure/DuelSection.h"
#include "measure/RunRecord.h"
#include "session/Duel.h"

#include <cstdint>

// One block's timed section, which a loaded copy's fault or hang may end.
struct TBlockCall {
    TDuelSectionRoutine Section;
    const std::int32_t* Data;
    const TMaxFunction *First, *Second;
    const std::int32_t* Sides;
    int Slices, PassesPerSlice;
    std::uint64_t* Stamps;
    TTimedResults* Results;
    void Run() const {
        Section(Data, BenchmarkDataCount, First, Second, Sides, Slices, PassesPerSlice, Stamps,
                Results);
    }
};

// Runs the block under the fault guard, which the copies loaded of either
// candidate may need; raises KestleError with the breach where one ended it.
void RunGuarded(const TBlockCall& block, const TDuelCandidate& first, const TDuelCandidate& second,
                std::int64_t limitNanoseconds);
