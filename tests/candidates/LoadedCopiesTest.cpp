/*
 * Checks how routines loaded at run time are laid out in executable memory: four copies of each, 4
 * bytes apart in residue, starting at the same line offset as the candidate block. Add takes a
 * batch, PlaceAt moves all copies, and Unload drops them. The failure tests check that a refused
 * batch or a refused move leaves the earlier routines and copies as they were.
 */
#include "candidates/LoadedCopies.h"

#include "platform/KestleError.h"
#include "tests/support/MappedPages.h"
#include "tests/support/RefusingExecutableMemory.h"
#include "tests/support/ThisSystem.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// cmp %edx, %eax; cmovl %edx, %eax; ret
const TLoadedRoutine AsmMax{"AsmMax", {0x39, 0xd0, 0x0f, 0x4c, 0xc2, 0xc3}};
// mov %edx, %eax; ret: B, whatever A is.
const TLoadedRoutine ReturnsB{"ReturnsB", {0x89, 0xd0, 0xc3}};

std::uintptr_t AddressOf(const TLoadedCopy& copy) {
    return reinterpret_cast<std::uintptr_t>(copy.Function);
}

class LoadedCopiesTest : public testing::TestWithParam<TBlockPlacement> {};

// Runs once for each placement in BlockPlacements, the linked one included.
TEST_P(LoadedCopiesTest, PlacesFourCopiesOfEachAtTheBlocksLineOffset) {
    TLoadedRoutines loaded(SystemExecutableMemory());
    loaded.Add({AsmMax, ReturnsB});
    loaded.PlaceAt(GetParam());
    // The linked placement has no offset of its own, so the expected one is taken from the address
    // where the candidate block was linked.
    const unsigned lineOffset =
        LineOffsetOf(GetParam())
            .value_or(reinterpret_cast<std::uintptr_t>(CandidateBlock().Start) % CacheLineSize);
    EXPECT_EQ(loaded.LineOffset(), lineOffset);

    ASSERT_EQ(loaded.Copies().size(), 8u);
    const char* const names[] = {"AsmMax_a",   "AsmMax_b",   "AsmMax_c",   "AsmMax_d",
                                 "ReturnsB_a", "ReturnsB_b", "ReturnsB_c", "ReturnsB_d"};
    for (std::size_t index = 0; index < loaded.Copies().size(); ++index) {
        const TLoadedCopy& copy = loaded.Copies()[index];
        // Copies are grouped by routine in the order of the batch: 0 to 3 are AsmMax, 4 to 7
        // ReturnsB.
        const TLoadedRoutine& routine = index < 4 ? AsmMax : ReturnsB;
        EXPECT_EQ(copy.DisplayName, names[index]);
        // Evaluated from left to right: index 6 gives 2, then residue 8.
        EXPECT_EQ(copy.Residue, index % 4 * 4);
        EXPECT_EQ(AddressOf(copy) % 16, copy.Residue) << copy.DisplayName;
        // The sum stays inside the line: the highest offset, 48, plus the highest residue, 12, is
        // 60.
        EXPECT_EQ(AddressOf(copy) % CacheLineSize, lineOffset + copy.Residue) << copy.DisplayName;
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(AddressOf(copy)), routine.Bytes.data(),
                              routine.Bytes.size()),
                  0);
        EXPECT_EQ(PermissionsOfMappingAt(reinterpret_cast<const void*>(AddressOf(copy))), "r-xp");
        EXPECT_EQ(copy.Function(3, 9), 9);
        // With 3 and 9 both routines answer 9; only a larger first argument tells them apart.
        EXPECT_EQ(copy.Function(9, 3), index < 4 ? 9 : 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, LoadedCopiesTest, testing::ValuesIn(BlockPlacements));

TEST(LoadedRoutinesTest, RefusesANameLoadedAlreadyAndKeepsTheRest) {
    TLoadedRoutines loaded(SystemExecutableMemory());
    loaded.Add({AsmMax});
    // The new routine stands before the duplicate, so this shows that a batch is taken whole or
    // not at all: ReturnsB is not kept either.
    EXPECT_THROW(loaded.Add({ReturnsB, AsmMax}), KestleError);
    ASSERT_EQ(loaded.Routines().size(), 1u);
    EXPECT_EQ(loaded.Copies().size(), 4u);
}

TEST(LoadedRoutinesTest, LoadsAtMostSixtyFour) {
    std::vector<TLoadedRoutine> routines;
    // The names must differ, R0, R1 and so on, or the batch would be refused for a duplicate
    // rather than reach the limit.
    for (std::size_t index = 0; index < MostRoutines; ++index)
        routines.push_back({std::string("R").append(std::to_string(index)), ReturnsB.Bytes});
    TLoadedRoutines loaded(SystemExecutableMemory());
    loaded.Add(routines);
    try {
        loaded.Add({AsmMax});
        FAIL() << "no error";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "Cannot load one more routine: at most 64 are loaded at once.");
    }
    try {
        // Two routines over the limit change the wording from "one more routine" to "2 more
        // routines".
        loaded.Add({AsmMax, ReturnsB});
        FAIL() << "no error";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "Cannot load 2 more routines: at most 64 are loaded at once.");
    }
    EXPECT_EQ(loaded.Copies().size(), 4 * MostRoutines);
}

TEST(LoadedRoutinesTest, KeepsItsCopiesWhereTheSystemRefusesNewPages) {
    // The single grant is used up by Add, so the move is the request that gets refused.
    TRefusingExecutableMemory memory(1);
    TLoadedRoutines loaded(memory);
    loaded.Add({AsmMax});
    const TMaxFunction before = loaded.Copies()[0].Function;
    EXPECT_THROW(loaded.PlaceAt(TBlockPlacement::bpLineOffset32), KestleError);
    EXPECT_EQ(loaded.Copies()[0].Function, before);
    // A call, not just an equal pointer, shows that the old pages are still there.
    EXPECT_EQ(loaded.Copies()[0].Function(1, 2), 2);
}

TEST(LoadedRoutinesTest, UnloadRemovesEveryCopy) {
    TLoadedRoutines loaded(SystemExecutableMemory());
    loaded.Add({AsmMax});
    loaded.Unload();
    EXPECT_TRUE(loaded.Routines().empty());
    EXPECT_TRUE(loaded.Copies().empty());
    // The same name loads again, so Unload must also forget the names that duplicates are checked
    // against.
    loaded.Add({AsmMax});
    EXPECT_EQ(loaded.Copies().size(), 4u);
}

} // namespace
