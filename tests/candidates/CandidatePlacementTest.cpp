/*
 * Checks that the block of candidate routines can be moved to a chosen offset in a 64-byte cache
 * line without changing its bytes, and that the active function follows the move. PlaceAt puts the
 * block at its new place and makes the first candidate active; SelectActiveFunction then picks
 * another by index. The order matters, since a selection made before a move is lost by it. The
 * tests share the global ActiveMaxFunction, which the fixture resets, and two of them use a memory
 * source that can refuse pages.
 */
#include "candidates/CandidatePlacement.h"
#include "platform/KestleError.h"
#include "tests/support/MappedPages.h"
#include "tests/support/RefusingExecutableMemory.h"
#include "tests/support/ThisSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// Addresses are compared as integers because the checks take them modulo 16 and 64, which pointers
// do not allow.
std::uintptr_t Address(TMaxFunction f) {
    return reinterpret_cast<std::uintptr_t>(f);
}
std::uintptr_t Address(const unsigned char* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

const unsigned LineOffsets[] = {0, 16, 32, 48};

// The active function is global, so it is reset on both sides of a test: one test's selection must
// neither reach the next nor outlive the pages it points into.
struct CandidatePlacementTest : ::testing::Test {
    void SetUp() override { ActiveMaxFunction = LibraryMax; }
    void TearDown() override { ActiveMaxFunction = LibraryMax; }
};

TEST_F(CandidatePlacementTest, AsLinkedIsTheBlockWhereTheProgramWasLinked) {
    TCandidatePlacement placement(SystemExecutableMemory());
    EXPECT_EQ(placement.Placement(), TBlockPlacement::bpAsLinked);
    EXPECT_EQ(placement.Block().Start, CandidateBlock().Start);
    // The size is pinned as a number, so a change to the linked block's length fails here first.
    EXPECT_EQ(placement.Block().Size, 308u);
    for (const TCandidate& c : CandidateTable)
        EXPECT_EQ(placement.Function(c), c.Function) << c.DisplayName;
    // Placing alone selects nothing.
    EXPECT_EQ(ActiveMaxFunction, LibraryMax);
}

TEST_F(CandidatePlacementTest, EveryOffsetHoldsTheLinkedBytesWithEveryResidueInPagesNeverWritable) {
    const TCandidateBlock linked = CandidateBlock();
    TCandidatePlacement placement(SystemExecutableMemory());
    for (const unsigned offset : LineOffsets) {
        SCOPED_TRACE(offset);
        placement.PlaceAt(*PlacementAtLineOffset(offset));
        EXPECT_EQ(LineOffsetOf(placement.Placement()), offset);
        const TCandidateBlock block = placement.Block();
        EXPECT_EQ(Address(block.Start) % 64, offset);
        ASSERT_EQ(block.Size, linked.Size);
        EXPECT_EQ(std::memcmp(block.Start, linked.Start, linked.Size), 0);
        EXPECT_EQ(PermissionsOfMappingAt(block.Start), "r-xp");
        // The last byte is looked up as well as the first, because the block may run across a page
        // boundary.
        EXPECT_EQ(PermissionsOfMappingAt(block.Start + block.Size - 1), "r-xp");
        for (const TCandidate& c : CandidateTable) {
            const TMaxFunction placed = placement.Function(c);
            // An offset that is a multiple of 16 leaves the residue as it was: a routine of
            // residue 4 in a block at offset 48 lies at 52 in the line, and 52 modulo 16 is 4.
            EXPECT_EQ(Address(placed) % 16, c.Residue) << c.DisplayName;
            EXPECT_EQ(Address(placed) - Address(block.Start),
                      Address(c.Function) - Address(linked.Start))
                << c.DisplayName;
            // The extremes catch a maximum found by the sign of a difference: INT32_MIN less
            // INT32_MAX wraps to 1 in 32 bits, which would pick the smaller value.
            EXPECT_EQ(placed(INT32_MIN, INT32_MAX), INT32_MAX) << c.DisplayName;
            EXPECT_EQ(placed(7, -7), 7) << c.DisplayName;
        }
        EXPECT_EQ(ActiveMaxFunction, placement.Function(CandidateTable[0]));
    }
}

TEST_F(CandidatePlacementTest, MovingReleasesTheOldPagesAndSelectsTheFirstCandidateAtTheNewPlace) {
    TCandidatePlacement placement(SystemExecutableMemory());
    placement.PlaceAt(TBlockPlacement::bpLineOffset16);
    const unsigned char* first = placement.Block().Start;
    // A candidate other than the first is selected, or the return to the first after the move
    // would not show.
    placement.SelectActiveFunction(9);
    EXPECT_EQ(ActiveMaxFunction, placement.Function(CandidateTable[9]));

    placement.PlaceAt(TBlockPlacement::bpLineOffset48);
    // An empty string means that nothing is mapped there. The old address is only looked up, not
    // read, and new pages landing on the same address would fail this check too.
    EXPECT_EQ(PermissionsOfMappingAt(first), "");
    EXPECT_EQ(ActiveMaxFunction, placement.Function(CandidateTable[0]));
    EXPECT_EQ(ActiveMaxFunction(3, 4), 4);

    const unsigned char* second = placement.Block().Start;
    placement.PlaceAt(TBlockPlacement::bpAsLinked);
    EXPECT_EQ(PermissionsOfMappingAt(second), "");
    // Back at the linked place the active function is the linked routine itself, not a copy.
    EXPECT_EQ(ActiveMaxFunction, CandidateTable[0].Function);
}

TEST_F(CandidatePlacementTest, SelectionAtAnOffsetTakesThePlacedCopyAndRejectsIndicesOutside) {
    TCandidatePlacement placement(SystemExecutableMemory());
    placement.PlaceAt(TBlockPlacement::bpLineOffset32);
    placement.SelectActiveFunction(5);
    EXPECT_EQ(ActiveMaxFunction, placement.Function(CandidateTable[5]));
    EXPECT_NE(ActiveMaxFunction, CandidateTable[5].Function);
    // A valid selection is in force before the two bad indices, one too high and one negative, so
    // that the last check can show it survives the error.
    for (int outside : {24, -1}) {
        EXPECT_THROW(
            {
                try {
                    placement.SelectActiveFunction(outside);
                } catch (const KestleError& e) {
                    EXPECT_STREQ(e.what(), "Invalid Function Number");
                    // Thrown again so that EXPECT_THROW sees it; the inner catch is there only to
                    // read the message.
                    throw;
                }
            },
            KestleError);
        EXPECT_EQ(ActiveMaxFunction, placement.Function(CandidateTable[5]));
    }
}

TEST_F(CandidatePlacementTest, ARefusedMappingIsAClearMessageAndThePlacementStays) {
    // Granted once: the block moves to 16, the move to 32 is refused.
    TRefusingExecutableMemory memory(1);
    TCandidatePlacement placement(memory);
    placement.PlaceAt(TBlockPlacement::bpLineOffset16);
    placement.SelectActiveFunction(11);
    const TCandidateBlock before = placement.Block();
    try {
        placement.PlaceAt(TBlockPlacement::bpLineOffset32);
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const KestleError& e) {
        EXPECT_STREQ(e.what(), "Cannot place the candidate block at offset 32 of a 64-byte line: "
                               "the system refuses executable memory (Permission denied)");
    }
    // The refused request counts too: one granted and one refused make 2.
    EXPECT_EQ(memory.Requests, 2);
    EXPECT_EQ(placement.Placement(), TBlockPlacement::bpLineOffset16);
    EXPECT_EQ(placement.Block().Start, before.Start);
    EXPECT_EQ(ActiveMaxFunction, placement.Function(CandidateTable[11]));
    // Calling through the pointer shows that the old pages are still mapped and executable after
    // the failed move.
    EXPECT_EQ(ActiveMaxFunction(-2, -3), -2);
}

TEST_F(CandidatePlacementTest, AsLinkedNeedsNoExecutableMemory) {
    TRefusingExecutableMemory memory;
    TCandidatePlacement placement(memory);
    placement.PlaceAt(TBlockPlacement::bpAsLinked);
    EXPECT_EQ(memory.Requests, 0);
    EXPECT_EQ(ActiveMaxFunction, CandidateTable[0].Function);
}

// The inner scope destroys the placement before the check. Its pages go with it, so a pointer left
// at candidate 3 would lead into unmapped memory.
TEST_F(CandidatePlacementTest, ACandidateOfReleasedPagesDoesNotStayActive) {
    {
        TCandidatePlacement placement(SystemExecutableMemory());
        placement.PlaceAt(TBlockPlacement::bpLineOffset0);
        placement.SelectActiveFunction(3);
    }
    EXPECT_EQ(ActiveMaxFunction, LibraryMax);
}

// Being a multiple of 16 is not enough: 64, 80, 0x80000000 and 0xFFFFFFF0 all are, and are still
// outside the line. The linked place has no offset of its own to report.
TEST(BlockPlacement, LineOffsetsAreTheMultiplesOf16InALine) {
    for (const unsigned offset : LineOffsets)
        EXPECT_EQ(LineOffsetOf(PlacementAtLineOffset(offset).value()), offset);
    EXPECT_EQ(LineOffsetOf(TBlockPlacement::bpAsLinked), std::nullopt);
    // -16 and -1 as they arrive unsigned.
    for (const unsigned outside : {0xFFFFFFF0u, UINT_MAX, 1u, 8u, 15u, 24u, 64u, 80u, 0x80000000u})
        EXPECT_EQ(PlacementAtLineOffset(outside), std::nullopt) << outside;
}

} // namespace
