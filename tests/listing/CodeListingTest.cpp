/*
 * Checks how machine code becomes a readable listing, first on recorded bytes and then on the
 * built-in routines placed in executable memory. ListCode splits bytes into instructions for a
 * given address, and CodeListingText lays the result out as a table. The address matters as much
 * as the bytes: it decides jump targets, offsets within a 64-byte line and the boundary marks, so
 * the same routine is listed at several addresses. The last test places the candidates before
 * listing them and compares names, addresses and instructions with the candidate table.
 */
#include "candidates/CandidatePlacement.h"
#include "listing/CopyListings.h"
#include "tests/support/ThisSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Seven bytes that list as four instructions; the tests below show them in both syntaxes.
const std::vector<unsigned char> RtlBytes = {0x3B, 0xD0, 0x7C, 0x02, 0x8B, 0xC2, 0xC3};
// Sixteen bytes in eight instructions of 2, 3, 3, 1, 2, 2, 2 and 1 bytes, so they start at offsets
// 0, 2, 5, 8, 9, 11, 13 and 15. The boundary cases are worked out from these offsets, so a changed
// byte may move them all.
const std::vector<unsigned char> UlkPasBytes = {0x3B, 0xD0, 0x0F, 0x9C, 0xC1, 0x83, 0xE1, 0x7F,
                                                0x49, 0x2B, 0xD0, 0x23, 0xCA, 0x03, 0xC1, 0xC3};

// Gives one entry per listed item, with a question mark for bytes that do not decode, so positions
// still match the listing.
std::vector<std::string> Texts(const TCodeListing& listing) {
    std::vector<std::string> texts;
    for (const TListedInstruction& instruction : listing.Instructions)
        texts.push_back(instruction.Decodes ? instruction.Text : "?");
    return texts;
}

TEST(CodeListing, ListsARecordedRoutineWithItsFiguresAndMarks) {
    // The address ends in 0x10, which puts the routine 16 bytes into its 64-byte line, and its 7
    // bytes end at 22, so one line is touched. The jump at 0x0804a012 is 2 bytes long and skips 2
    // more, landing on the ret at 0x0804a016. The 3.25 is printed as 3,25 because the text is
    // asked for with a comma as decimal mark.
    const TCodeListing listing =
        ListCode("Max_RTL_IA32_1_a", RtlBytes, 0x0804a010, TAsmSyntax::asIntel, 3.25);
    EXPECT_EQ(CodeListingText(listing, ","),
              "Max_RTL_IA32_1_a at 0x0804a010, offset 16 in its line: 7 bytes, 4 instructions, "
              "1 line touched, 3,25 cycles a call (best slice)\n"
              "  address   off  bytes                 instruction\n"
              "  ---------- 16-byte boundary ----------\n"
              "  0804a010  16   3b d0                 cmp edx, eax\n"
              "  0804a012  18   7c 02                 jl 0x804a016\n"
              "  0804a014  20   8b c2                 mov eax, edx\n"
              "  0804a016  22   c3                    ret\n");
}

TEST(CodeListing, WritesAttSyntaxAsAChoice) {
    // AT&T syntax puts the source first, so the operands change places against the Intel listing,
    // while the jump target stays the same.
    EXPECT_EQ(
        Texts(ListCode("x", RtlBytes, 0x0804a010, TAsmSyntax::asAtt)),
        (std::vector<std::string>{"cmpl %eax, %edx", "jl 0x804a016", "movl %edx, %eax", "retl"}));
}

// Each boundary as it falls at an instruction's start or inside one.
struct TBoundaryCase {
    // Where the routine is placed; the low six bits are its offset in a 64-byte line.
    std::uint32_t Address;
    // The largest of the 16, 32 and 64-byte boundaries the instruction starts on, or 0 for none: a
    // start at 0x1040 gives 64, not 16.
    std::vector<unsigned> Before;    // per instruction
    // The boundary that falls between the instruction's first and last byte, or 0. At 0x103c the
    // second instruction covers 0x103e to 0x1040 and so crosses 64.
    std::vector<unsigned> Straddles; // per instruction
    // Counts lines holding at least one byte. From 0x1010 the 16 bytes end just before 0x1020, so
    // the end itself marks nothing.
    unsigned LinesTouched;
};

TEST(CodeListing, MarksEachBoundaryAndEachStraddle) {
    const TBoundaryCase cases[] = {
        // setl cl over the line's end at 64
        {0x103c, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 64, 0, 0, 0, 0, 0, 0}, 2},
        // dec ecx starts the next line; and ecx straddles nothing
        {0x1038, {0, 0, 0, 64, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 2},
        // and ecx,0x7f over 32
        {0x1019, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 32, 0, 0, 0, 0, 0}, 1},
        // sub edx,eax over 16; the routine starts on a 16-byte boundary
        {0x1006, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 16, 0, 0, 0}, 1},
        {0x1010, {16, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const TBoundaryCase& boundaryCase : cases) {
        const TCodeListing listing = ListCode("Ulk", UlkPasBytes, boundaryCase.Address);
        std::vector<unsigned> before, straddles;
        for (const TListedInstruction& instruction : listing.Instructions) {
            before.push_back(instruction.BoundaryBefore);
            straddles.push_back(instruction.Straddles);
        }
        // Names the address in each failure, as the checks are the same for all the cases.
        SCOPED_TRACE(boundaryCase.Address);
        EXPECT_EQ(listing.InstructionCount, 8u);
        EXPECT_EQ(before, boundaryCase.Before);
        EXPECT_EQ(straddles, boundaryCase.Straddles);
        EXPECT_EQ(listing.LinesTouched, boundaryCase.LinesTouched);
    }
    const std::string text = CodeListingText(ListCode("Ulk", UlkPasBytes, 0x103c));
    EXPECT_NE(text.find("  0000103e  62   0f 9c c1              setl cl  <- straddles a 64-byte "
                        "boundary\n"),
              std::string::npos);
}

TEST(CodeListing, ShowsBytesThatDoNotDecodeAndSkipsNone) {
    // ff ff is no instruction, the next ff's call is cut short by the end,
    // and so is the lone 0f.
    const std::vector<unsigned char> bytes = {0xFF, 0xFF, 0x90, 0x90, 0xC3, 0x0F};
    const TCodeListing listing = ListCode("Broken", bytes, 0x2000);
    // A byte that does not decode takes one entry of its own and decoding resumes at the very next
    // byte, which is how the nops after the two ff bytes are still found.
    EXPECT_EQ(Texts(listing), (std::vector<std::string>{"?", "?", "nop", "nop", "ret", "?"}));
    // Counts only what decodes, so three here although the listing has six entries.
    EXPECT_EQ(listing.InstructionCount, 3u);
    std::size_t listed = 0;
    for (const TListedInstruction& instruction : listing.Instructions)
        listed += instruction.Bytes.size();
    EXPECT_EQ(listed, bytes.size());
    EXPECT_NE(CodeListingText(listing).find("  00002000  0    ff                    (does not "
                                            "decode)\n"),
              std::string::npos);
}

// The built-in implementations, each as its instructions.
TEST(CopyListings, ListEveryBuiltInCopyUpToItsReturn) {
    // Jumps are given without their targets, which change with the placement. Each list ends at
    // ret, so bytes listed beyond the return would fail the comparison.
    const std::vector<std::pair<std::string_view, std::vector<std::string>>> expected = {
        {"Max_RTL_IA32_1", {"cmp edx, eax", "jl", "mov eax, edx", "ret"}},
        {"Max_TQW_Pas_1", {"cmp edx, eax", "jle", "mov eax, edx", "ret"}},
        {"Max_TQW_IA32_1", {"cmp edx, eax", "jle", "mov eax, edx", "ret"}},
        {"Max_ZRN_IA32_1", {"cmp edx, eax", "cmovg eax, edx", "ret"}},
        {"Max_Ulk_Pas_1",
         {"cmp edx, eax", "setl cl", "and ecx, 0x7f", "dec ecx", "sub edx, eax", "and ecx, edx",
          "add eax, ecx", "ret"}},
        {"Max_Ulk_IA32_1",
         {"xor ecx, ecx", "sub edx, eax", "setl cl", "sub ecx, 1", "and edx, ecx", "add eax, edx",
          "ret"}},
    };
    TCandidatePlacement candidates(SystemExecutableMemory());
    for (TBlockPlacement placement :
         {TBlockPlacement::bpLineOffset0, TBlockPlacement::bpLineOffset48}) {
        // Must come before the listings are made, as they read the code and its addresses at the
        // current placement.
        candidates.PlaceAt(placement);
        const std::vector<TCodeListing> listings =
            CopyListings(candidates, {}, TAsmSyntax::asIntel);
        // Stops the test on a mismatch, because the loop below uses each candidate's Index as a
        // position in this vector.
        ASSERT_EQ(listings.size(), CandidateTable.size());
        for (const TCandidate& candidate : CandidateTable) {
            const TCodeListing& listing = listings[static_cast<std::size_t>(candidate.Index)];
            SCOPED_TRACE(listing.Name);
            EXPECT_EQ(listing.Name, candidate.DisplayName);
            EXPECT_EQ(listing.Address, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(
                                           candidates.Function(candidate))));
            std::vector<std::string> texts = Texts(listing);
            // Cuts a jump at its first space, in place: "jl 0x804a016" becomes "jl".
            for (std::string& text : texts)
                if (text.starts_with("j"))
                    text = text.substr(0, text.find(' '));
            for (const auto& [implementation, instructions] : expected)
                if (implementation == candidate.Implementation) {
                    EXPECT_EQ(texts, instructions);
                }
        }
    }
}

} // namespace
