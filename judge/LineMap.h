#pragma once
#include "candidates/KestleUnit.h"
#include <array>
#include <cstdint>
#include <string_view>

// Where a copy's routine (its bytes up to the return, not its fill) lies,
// taken from its real address.
struct TLinePlacement {
    std::uint32_t Address = 0;
    unsigned OffsetInLine = 0;    // address modulo 64
    unsigned Size = 0;            // bytes of the routine
    bool CrossesLine = false;     // its bytes cross a 64-byte line
    bool CrossesHalfLine = false; // its bytes cross a 32-byte boundary
};

using TLineMap = std::array<TLinePlacement, CandidateCount>;

// Where every copy's routine would lie, in list order, with the candidate
// block starting at `blockStart`; the copies keep their places in the block.
TLineMap LineMapAt(std::uint32_t blockStart);

// Where they lie in this program.
TLineMap LineMap();

// Whether the built-in implementation of that name runs without a
// conditional branch, so that its cost does not move with what a branch
// predictor learnt of the data; false for any other name.
bool IsBranchFree(std::string_view implementation);

// Where a routine of `size` bytes at `address` lies.
TLinePlacement PlacementAt(std::uint32_t address, unsigned size);
