/*
 * Works out from addresses and a fixed table of routine sizes which copies straddle a 64-byte line
 * or a 32-byte boundary. A copy's distance from the real block start is added to the start asked
 * for, so the map of this program and that of a block placed elsewhere come from the same
 * calculation.
 */
#include "judge/LineMap.h"

#include <string_view>

namespace {

constexpr std::uint32_t LineSize = 64;
constexpr std::uint32_t HalfLineSize = 32;

struct TRoutineShape {
    std::string_view Implementation;
    // The bytes up to and with its return; the fill after it is never
    // executed, so it cannot cost a line.
    unsigned Size;
    // No JL or JLE: CMOVG, or SETL and arithmetic.
    bool BranchFree;
};

// The crossings rest on these sizes, so an entry has to change with its routine's code.
constexpr TRoutineShape RoutineShapes[] = {
    {"Max_RTL_IA32_1", 7, false}, {"Max_TQW_Pas_1", 7, false}, {"Max_TQW_IA32_1", 7, false},
    {"Max_ZRN_IA32_1", 6, true},  {"Max_Ulk_Pas_1", 16, true}, {"Max_Ulk_IA32_1", 15, true},
};

const TRoutineShape* ShapeOf(std::string_view implementation) {
    for (const TRoutineShape& entry : RoutineShapes)
        if (entry.Implementation == implementation)
            return &entry;
    return nullptr;
}

unsigned RoutineSize(std::string_view implementation) {
    const TRoutineShape* shape = ShapeOf(implementation);
    return shape ? shape->Size : 0;
}

std::uint32_t AddressOf(const void* code) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code));
}

bool Crosses(std::uint32_t first, std::uint32_t last, std::uint32_t boundary) {
    return first / boundary != last / boundary;
}

} // namespace

TLineMap LineMapAt(std::uint32_t blockStart) {
    const std::uint32_t placedStart = AddressOf(CandidateBlock().Start);
    TLineMap map{};
    for (const TCandidate& candidate : CandidateTable) {
        const std::uint32_t address =
            blockStart +
            (AddressOf(reinterpret_cast<const void*>(candidate.Function)) - placedStart);
        map[static_cast<std::size_t>(candidate.Index)] =
            PlacementAt(address, RoutineSize(candidate.Implementation));
    }
    return map;
}

// `size` must be at least 1, for `last` is the final byte's address. At 60 with 7 bytes it is 66:
// 60 / 64 is 0 and 66 / 64 is 1, so the line is crossed; at 57 it is 63 and the line is not.
TLinePlacement PlacementAt(std::uint32_t address, unsigned size) {
    const std::uint32_t last = address + size - 1;
    return {address, address % LineSize, size, Crosses(address, last, LineSize),
            Crosses(address, last, HalfLineSize)};
}

TLineMap LineMap() {
    return LineMapAt(AddressOf(CandidateBlock().Start));
}

bool IsBranchFree(std::string_view implementation) {
    const TRoutineShape* shape = ShapeOf(implementation);
    return shape && shape->BranchFree;
}
