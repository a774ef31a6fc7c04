/*
 * Checks the line map in two ways: against block starts chosen by the test, and against the
 * routines as loaded in the running program. The first two tests give LineMapAt a made-up address,
 * so their expected results don't depend on where the linker put the code. The last calls LineMap
 * and reads the machine code itself to confirm addresses and sizes. All of them look up placements
 * by a candidate's Index, not by its position in CandidateTable.
 */
#include "judge/LineMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The member pointer picks which flag to test, and returning a set keeps table order out of the
// comparison.
std::set<std::string> NamesWhere(const TLineMap& map, bool TLinePlacement::*field) {
    std::set<std::string> names;
    for (const TCandidate& candidate : CandidateTable)
        if (map[static_cast<std::size_t>(candidate.Index)].*field)
            names.insert(std::string(candidate.DisplayName));
    return names;
}

// The block starts at a multiple of 16, so these are all its possible places
// in a 64-byte line. A block at 48 is where the fourth ZRN copy crossed a line
// on the machines where it ran slow.
struct TBlockPlace {
    std::uint32_t Start;
    std::set<std::string> CrossingLine, CrossingHalfLine;
};

// Starts 32 bytes apart share a CrossingHalfLine set, since such a shift moves no half-line
// boundary relative to the block. Every name in CrossingLine must also be in CrossingHalfLine.
const TBlockPlace BlockPlaces[] = {
    {0x08049000,
     {"Max_Ulk_IA32_1_b"},
     {"Max_RTL_IA32_1_c", "Max_TQW_IA32_1_b", "Max_Ulk_IA32_1_b", "Max_Ulk_Pas_1_a",
      "Max_Ulk_Pas_1_d"}},
    {0x08049010,
     {"Max_Ulk_IA32_1_a", "Max_Ulk_IA32_1_d"},
     {"Max_ZRN_IA32_1_c", "Max_TQW_Pas_1_d", "Max_Ulk_IA32_1_a", "Max_Ulk_IA32_1_d",
      "Max_Ulk_Pas_1_c"}},
    {0x08049020,
     {"Max_RTL_IA32_1_c", "Max_TQW_IA32_1_b", "Max_Ulk_Pas_1_a", "Max_Ulk_Pas_1_d"},
     {"Max_RTL_IA32_1_c", "Max_TQW_IA32_1_b", "Max_Ulk_IA32_1_b", "Max_Ulk_Pas_1_a",
      "Max_Ulk_Pas_1_d"}},
    {0x08049030,
     {"Max_ZRN_IA32_1_c", "Max_TQW_Pas_1_d", "Max_Ulk_Pas_1_c"},
     {"Max_ZRN_IA32_1_c", "Max_TQW_Pas_1_d", "Max_Ulk_IA32_1_a", "Max_Ulk_IA32_1_d",
      "Max_Ulk_Pas_1_c"}},
};

TEST(LineMap, CopiesCrossLinesAndHalfLinesByTheBlocksPlace) {
    for (const TBlockPlace& place : BlockPlaces) {
        const TLineMap map = LineMapAt(place.Start);
        EXPECT_EQ(NamesWhere(map, &TLinePlacement::CrossesLine), place.CrossingLine)
            << std::hex << place.Start;
        EXPECT_EQ(NamesWhere(map, &TLinePlacement::CrossesHalfLine), place.CrossingHalfLine)
            << std::hex << place.Start;
    }
}

TEST(LineMap, OffsetsFollowTheBlockAndKeepTheResidues) {
    const TLineMap map = LineMapAt(0x08049030);
    // The fourth ZRN copy lies 140 bytes into the block: 48 + 140 = 188 = 2 x 64 + 60.
    EXPECT_EQ(map[10].Address, 0x08049030u + 140);
    EXPECT_EQ(map[10].OffsetInLine, 60u);
    // Six bytes from offset 60 end at 65, past the line's last byte, 63.
    EXPECT_EQ(map[10].Size, 6u);
    // Both 16 divides 64 and the block start is a multiple of 16, so moving the block leaves these
    // residues unchanged.
    for (const TCandidate& candidate : CandidateTable)
        EXPECT_EQ(map[static_cast<std::size_t>(candidate.Index)].OffsetInLine % 16,
                  candidate.Residue)
            << candidate.DisplayName;
}

TEST(LineMap, ThisProgramsMapCoversEveryRoutineUpToItsReturn) {
    const TLineMap map = LineMap();
    for (const TCandidate& candidate : CandidateTable) {
        const TLinePlacement& placement = map[static_cast<std::size_t>(candidate.Index)];
        const auto* code = reinterpret_cast<const unsigned char*>(candidate.Function);
        EXPECT_EQ(placement.Address, reinterpret_cast<std::uintptr_t>(code));
        // Must stop the test here: with a zero Size, the unsigned Size - 1 below would wrap
        // around.
        ASSERT_GT(placement.Size, 0u) << candidate.DisplayName;
        constexpr unsigned char Return = 0xC3;
        EXPECT_EQ(code[placement.Size - 1], Return) << candidate.DisplayName;
        // Compares raw bytes, not decoded instructions, so a 0xC3 inside an operand would fail
        // too.
        for (unsigned k = 0; k + 1 < placement.Size; ++k)
            EXPECT_NE(code[k], Return) << candidate.DisplayName << " byte " << k;
    }
}

} // namespace
