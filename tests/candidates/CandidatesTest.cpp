/*
 * Checks the candidate block at its linked place against expected bytes and offsets written out
 * here, then runs the functions. CandidateTable is joined to the two tables by implementation name
 * and by display name, so a change to a routine or to the layout must be matched in both. The
 * later tests cover the library function outside the block, the maximum on edge values, and
 * selection by index through ActiveMaxFunction.
 */
#include "candidates/KestleUnit.h"
#include "platform/KestleError.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <vector>

extern "C" std::int32_t CallWithEcx(TMaxFunction f, std::int32_t a, std::int32_t b,
                                    std::uint32_t ecx);

namespace {

std::uintptr_t Address(TMaxFunction f) {
    return reinterpret_cast<std::uintptr_t>(f);
}

// The entries are 8 or 16 bytes long, and the length matters as much as the content: the gap test
// marks just these bytes as covered and expects fillers in the rest of the block.
const std::map<std::string_view, std::vector<unsigned char>> ImplementationBytes = {
    {"Max_RTL_IA32_1", {0x3B, 0xD0, 0x7C, 0x02, 0x8B, 0xC2, 0xC3, 0x90}},
    {"Max_TQW_Pas_1", {0x3B, 0xD0, 0x7E, 0x02, 0x8B, 0xC2, 0xC3, 0x90}},
    {"Max_TQW_IA32_1", {0x39, 0xC2, 0x7E, 0x02, 0x89, 0xD0, 0xC3, 0x90}},
    {"Max_ZRN_IA32_1", {0x39, 0xC2, 0x0F, 0x4F, 0xC2, 0xC3, 0x8B, 0xC0}},
    {"Max_Ulk_Pas_1",
     {0x3B, 0xD0, 0x0F, 0x9C, 0xC1, 0x83, 0xE1, 0x7F, 0x49, 0x2B, 0xD0, 0x23, 0xCA, 0x03, 0xC1,
      0xC3}},
    {"Max_Ulk_IA32_1",
     {0x31, 0xC9, 0x29, 0xC2, 0x0F, 0x9C, 0xC1, 0x83, 0xE9, 0x01, 0x21, 0xCA, 0x01, 0xD0, 0xC3,
      0x90}},
};

// Offsets from the block start, by display name, as the block places them.
const std::map<std::string_view, std::size_t> BlockOffsets = {
    {"Max_RTL_IA32_1_a", 0x000}, {"Max_RTL_IA32_1_b", 0x014}, {"Max_RTL_IA32_1_c", 0x01C},
    {"Max_RTL_IA32_1_d", 0x028}, {"Max_TQW_Pas_1_a", 0x030},  {"Max_TQW_Pas_1_b", 0x038},
    {"Max_TQW_Pas_1_c", 0x044},  {"Max_TQW_Pas_1_d", 0x04C},  {"Max_TQW_IA32_1_a", 0x054},
    {"Max_TQW_IA32_1_b", 0x05C}, {"Max_TQW_IA32_1_c", 0x068}, {"Max_TQW_IA32_1_d", 0x070},
    {"Max_ZRN_IA32_1_a", 0x078}, {"Max_ZRN_IA32_1_b", 0x080}, {"Max_ZRN_IA32_1_c", 0x08C},
    {"Max_ZRN_IA32_1_d", 0x094}, {"Max_Ulk_Pas_1_a", 0x09C},  {"Max_Ulk_Pas_1_b", 0x0B0},
    {"Max_Ulk_Pas_1_c", 0x0C4},  {"Max_Ulk_Pas_1_d", 0x0D8},  {"Max_Ulk_IA32_1_a", 0x0E8},
    {"Max_Ulk_IA32_1_b", 0x0FC}, {"Max_Ulk_IA32_1_c", 0x110}, {"Max_Ulk_IA32_1_d", 0x124},
};

const unsigned char Filler[] = {0x90, 0xC3, 0x8B, 0xC0};

TEST(CandidateBlock, EveryCopyHasItsBytesOffsetAndResidue) {
    const TCandidateBlock block = CandidateBlock();
    // The last copy, Max_Ulk_IA32_1_d, starts at 0x124 (292) and takes 16 bytes, which gives 308.
    ASSERT_EQ(block.Size, 308u);
    // With the start at a multiple of 16, a copy's residue follows from its offset alone: 0x014
    // gives 4, 0x01C gives 12.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.Start) % 16, 0u);
    for (const TCandidate& c : CandidateTable) {
        SCOPED_TRACE(std::string(c.DisplayName));
        const auto* code = reinterpret_cast<const unsigned char*>(c.Function);
        EXPECT_EQ(code - block.Start, static_cast<std::ptrdiff_t>(BlockOffsets.at(c.DisplayName)));
        const auto& bytes = ImplementationBytes.at(c.Implementation);
        EXPECT_EQ(std::memcmp(code, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(Address(c.Function) % 16, c.Residue);
        // A display name is the implementation name, an underscore and the copy letter, so
        // dropping two characters from "Max_RTL_IA32_1_b" leaves "Max_RTL_IA32_1".
        EXPECT_EQ(c.DisplayName.substr(0, c.DisplayName.size() - 2), c.Implementation);
        EXPECT_EQ(c.DisplayName.back(), c.Copy);
    }
}

TEST(CandidateBlock, GapsBetweenCopiesHoldOnlyFillers) {
    const TCandidateBlock block = CandidateBlock();
    std::vector<bool> covered(block.Size, false);
    for (const TCandidate& c : CandidateTable) {
        const std::size_t offset = BlockOffsets.at(c.DisplayName);
        for (std::size_t i = 0; i < ImplementationBytes.at(c.Implementation).size(); ++i)
            covered[offset + i] = true;
    }
    int fillers = 0;
    // The step depends on what is found: one byte inside a copy, a whole filler of four bytes in a
    // gap. A gap whose length is no multiple of four would make the comparison run into the next
    // copy and fail.
    for (std::size_t offset = 0; offset < block.Size;) {
        if (covered[offset]) {
            ++offset;
            continue;
        }
        ASSERT_EQ(std::memcmp(block.Start + offset, Filler, sizeof Filler), 0) << offset;
        ++fillers;
        offset += sizeof Filler;
    }
    // Sixteen copies of 8 bytes and eight of 16 bytes cover 256 of the 308 bytes; the remaining 52
    // are 13 fillers of four. Three of them lie between the first two copies, at 0x008 to 0x013.
    EXPECT_EQ(fillers, 13);
}

// A set drops duplicates, so two copies of an implementation with the same residue would leave
// fewer than four values and fail the comparison.
TEST(CandidateBlock, EachImplementationHasFourResidues) {
    std::map<std::string_view, std::set<unsigned>> residues;
    for (const TCandidate& c : CandidateTable)
        residues[c.Implementation].insert(Address(c.Function) % 16);
    ASSERT_EQ(residues.size(), 6u);
    for (const auto& [name, found] : residues)
        EXPECT_EQ(found, (std::set<unsigned>{0, 4, 8, 12})) << name;
}

TEST(LibraryMax, HasTheLibraryBytesAtAMultipleOf16) {
    EXPECT_EQ(Address(LibraryMax) % 16, 0u);
    const TCandidateBlock block = CandidateBlock();
    const auto* code = reinterpret_cast<const unsigned char*>(LibraryMax);
    // LibraryMax has the same bytes as Max_RTL_IA32_1 but must be a separate function outside the
    // block, so that comparing pointers can tell it from the candidates.
    EXPECT_TRUE(code < block.Start || code >= block.Start + block.Size);
    const auto& bytes = ImplementationBytes.at("Max_RTL_IA32_1");
    EXPECT_EQ(std::memcmp(code, bytes.data(), bytes.size()), 0);
}

struct TMaxCase {
    std::int32_t A, B, Expected;
};
// The mixed extremes catch a comparison that trusts a wrapped difference: INT32_MIN - INT32_MAX
// wraps to 1 in 32 bits, which would make the smaller value look larger.
const TMaxCase MaxCases[] = {
    {5, 5, 5},
    {-1, 0, 0},
    {0, -1, 0},
    {INT32_MIN, INT32_MAX, INT32_MAX},
    {INT32_MAX, INT32_MIN, INT32_MAX},
    {INT32_MIN, INT32_MIN, INT32_MIN},
};

TEST(Candidates, EveryCandidateComputesTheMaximumOnTheEdges) {
    std::vector<std::pair<std::string, TMaxFunction>> all{{"LibraryMax", LibraryMax}};
    for (const TCandidate& c : CandidateTable)
        all.emplace_back(std::string(c.DisplayName), c.Function);
    for (const auto& [name, f] : all)
        for (const TMaxCase& t : MaxCases)
            EXPECT_EQ(f(t.A, t.B), t.Expected) << name << " (" << t.A << ", " << t.B << ")";
}

// The values disturb the low byte and the upper 24 bits separately: 0x80 sets one bit of the low
// byte, 0xFFFFFF00 everything above it. A result that depended on leftovers in either part would
// differ from the expected maximum.
TEST(Candidates, UlkPasIgnoresWhatEcxHoldsOnEntry) {
    for (const TCandidate& c : CandidateTable) {
        if (c.Implementation != "Max_Ulk_Pas_1")
            continue;
        for (std::uint32_t ecx : {0u, 1u, 0x80u, 0xFFFFFF00u, 0xFFFFFFFFu, 0xDEADBEEFu})
            for (const TMaxCase& t : MaxCases)
                EXPECT_EQ(CallWithEcx(c.Function, t.A, t.B, ecx), t.Expected)
                    << c.DisplayName << " ecx=" << std::hex << ecx;
    }
}

TEST(Selection, SelectsByIndexAndRejectsIndicesOutside) {
    ActiveMaxFunction = LibraryMax;
    SelectActiveFunction(5);
    EXPECT_EQ(ActiveMaxFunction, CandidateTable[5].Function);
    // Table order is not block order. Counted by position in the block, index 5 would be
    // Max_TQW_Pas_1_b, so an index must go through CandidateTable and not through the offsets.
    EXPECT_EQ(CandidateTable[5].DisplayName, "Max_TQW_IA32_1_b");
    SelectActiveFunction(12);
    EXPECT_EQ(CandidateTable[12].DisplayName, "Max_TQW_Pas_1_a");
    EXPECT_EQ(ActiveMaxFunction, CandidateTable[12].Function);
    for (int outside : {24, -1}) {
        try {
            SelectActiveFunction(outside);
            ADD_FAILURE() << outside << " was accepted";
        } catch (const KestleError& e) {
            EXPECT_STREQ(e.what(), "Invalid Function Number");
        }
        EXPECT_EQ(ActiveMaxFunction, CandidateTable[12].Function);
    }
}

} // namespace
