/*
 * Declares the assembled candidate copies, lists them in one table and keeps the pointer through
 * which the selected one is called. The table's addresses are those of the block as linked.
 * Selection goes from an index through CandidateAt, which checks the range, to ActiveMaxFunction,
 * a global shared with the code that moves the block.
 */
#include "candidates/KestleUnit.h"

#include "platform/KestleError.h"

extern "C" {
// The copies and fillers of the candidate block (CandidateBlock.S).
#define CANDIDATE(name) std::int32_t __attribute__((regparm(2))) name(std::int32_t, std::int32_t)
// The regparm(2) in these declarations has to match TMaxFunction: with the plain 32-bit C
// convention a caller would pass both arguments on the stack instead of in registers.
CANDIDATE(Max_RTL_IA32_1_a);
CANDIDATE(Max_RTL_IA32_1_b);
CANDIDATE(Max_RTL_IA32_1_c);
CANDIDATE(Max_RTL_IA32_1_d);
CANDIDATE(Max_TQW_IA32_1_a);
CANDIDATE(Max_TQW_IA32_1_b);
CANDIDATE(Max_TQW_IA32_1_c);
CANDIDATE(Max_TQW_IA32_1_d);
CANDIDATE(Max_ZRN_IA32_1_a);
CANDIDATE(Max_ZRN_IA32_1_b);
CANDIDATE(Max_ZRN_IA32_1_c);
CANDIDATE(Max_ZRN_IA32_1_d);
CANDIDATE(Max_TQW_Pas_1_a);
CANDIDATE(Max_TQW_Pas_1_b);
CANDIDATE(Max_TQW_Pas_1_c);
CANDIDATE(Max_TQW_Pas_1_d);
CANDIDATE(Max_Ulk_IA32_1_a);
CANDIDATE(Max_Ulk_IA32_1_b);
CANDIDATE(Max_Ulk_IA32_1_c);
CANDIDATE(Max_Ulk_IA32_1_d);
CANDIDATE(Max_Ulk_Pas_1_a);
CANDIDATE(Max_Ulk_Pas_1_b);
CANDIDATE(Max_Ulk_Pas_1_c);
CANDIDATE(Max_Ulk_Pas_1_d);
#undef CANDIDATE

void AlignFiller1();
void AlignFiller2();
void AlignFiller3();
void AlignFiller4();
void AlignFiller5();
void AlignFiller6();
void AlignFiller7();
void AlignFiller8();
void AlignFiller9();
void AlignFiller10();
void AlignFiller11();
void AlignFiller12();
void AlignFiller13();

// Declared as arrays so that the names themselves give the addresses of the block's two ends; no
// pointer is stored there.
extern const unsigned char CandidateBlockStart[];
extern const unsigned char CandidateBlockEnd[];

// Starts at the library routine, so a call made before any selection still has a target.
TMaxFunction ActiveMaxFunction = LibraryMax;
}

// A row's position must equal its Index, since CandidateAt looks up by position. Each
// implementation takes four rows in letter order, so Max_ZRN_IA32_1_c is 4 * 2 + 2 = 10. Its four
// copies cover the residues 0, 4, 8 and 12 once each, but the letter does not give the residue:
// copy c of Max_RTL_IA32_1 has 12 and copy d has 8. The residues are written by hand and must
// follow the block when its layout changes.
const std::array<TCandidate, CandidateCount> CandidateTable = {{
    {0, "Max_RTL_IA32_1_a", "Max_RTL_IA32_1", 'a', 0, Max_RTL_IA32_1_a},
    {1, "Max_RTL_IA32_1_b", "Max_RTL_IA32_1", 'b', 4, Max_RTL_IA32_1_b},
    {2, "Max_RTL_IA32_1_c", "Max_RTL_IA32_1", 'c', 12, Max_RTL_IA32_1_c},
    {3, "Max_RTL_IA32_1_d", "Max_RTL_IA32_1", 'd', 8, Max_RTL_IA32_1_d},
    {4, "Max_TQW_IA32_1_a", "Max_TQW_IA32_1", 'a', 4, Max_TQW_IA32_1_a},
    {5, "Max_TQW_IA32_1_b", "Max_TQW_IA32_1", 'b', 12, Max_TQW_IA32_1_b},
    {6, "Max_TQW_IA32_1_c", "Max_TQW_IA32_1", 'c', 8, Max_TQW_IA32_1_c},
    {7, "Max_TQW_IA32_1_d", "Max_TQW_IA32_1", 'd', 0, Max_TQW_IA32_1_d},
    {8, "Max_ZRN_IA32_1_a", "Max_ZRN_IA32_1", 'a', 8, Max_ZRN_IA32_1_a},
    {9, "Max_ZRN_IA32_1_b", "Max_ZRN_IA32_1", 'b', 0, Max_ZRN_IA32_1_b},
    {10, "Max_ZRN_IA32_1_c", "Max_ZRN_IA32_1", 'c', 12, Max_ZRN_IA32_1_c},
    {11, "Max_ZRN_IA32_1_d", "Max_ZRN_IA32_1", 'd', 4, Max_ZRN_IA32_1_d},
    {12, "Max_TQW_Pas_1_a", "Max_TQW_Pas_1", 'a', 0, Max_TQW_Pas_1_a},
    {13, "Max_TQW_Pas_1_b", "Max_TQW_Pas_1", 'b', 8, Max_TQW_Pas_1_b},
    {14, "Max_TQW_Pas_1_c", "Max_TQW_Pas_1", 'c', 4, Max_TQW_Pas_1_c},
    {15, "Max_TQW_Pas_1_d", "Max_TQW_Pas_1", 'd', 12, Max_TQW_Pas_1_d},
    {16, "Max_Ulk_IA32_1_a", "Max_Ulk_IA32_1", 'a', 8, Max_Ulk_IA32_1_a},
    {17, "Max_Ulk_IA32_1_b", "Max_Ulk_IA32_1", 'b', 12, Max_Ulk_IA32_1_b},
    {18, "Max_Ulk_IA32_1_c", "Max_Ulk_IA32_1", 'c', 0, Max_Ulk_IA32_1_c},
    {19, "Max_Ulk_IA32_1_d", "Max_Ulk_IA32_1", 'd', 4, Max_Ulk_IA32_1_d},
    {20, "Max_Ulk_Pas_1_a", "Max_Ulk_Pas_1", 'a', 12, Max_Ulk_Pas_1_a},
    {21, "Max_Ulk_Pas_1_b", "Max_Ulk_Pas_1", 'b', 0, Max_Ulk_Pas_1_b},
    {22, "Max_Ulk_Pas_1_c", "Max_Ulk_Pas_1", 'c', 4, Max_Ulk_Pas_1_c},
    {23, "Max_Ulk_Pas_1_d", "Max_Ulk_Pas_1", 'd', 8, Max_Ulk_Pas_1_d},
}};

// Index 23 gives the last row and 24 raises; -1 converts to 4294967295 and raises too.
const TCandidate& CandidateAt(int index) {
    // Compared unsigned, so that -1 is outside as well.
    if (static_cast<unsigned>(index) >= CandidateTable.size())
        throw KestleError("Invalid Function Number");
    return CandidateTable[static_cast<unsigned>(index)];
}

void SelectActiveFunction(int index) {
    // The lookup raises before the assignment takes place, which is what keeps the previous
    // selection on a bad index. The address is the linked one even while a moved copy of the block
    // exists.
    ActiveMaxFunction = CandidateAt(index).Function;
}

TCandidateBlock CandidateBlock() {
    // The end symbol lies one past the last byte, so the difference is the full size.
    return {CandidateBlockStart, static_cast<std::size_t>(CandidateBlockEnd - CandidateBlockStart)};
}

void InitializeCandidateLibrary() {
    // Calling every filler once keeps them in the program, so the copies after
    // them stay where the block places them.
    for (auto filler : {AlignFiller1, AlignFiller2, AlignFiller3, AlignFiller4, AlignFiller5,
                        AlignFiller6, AlignFiller7, AlignFiller8, AlignFiller9, AlignFiller10,
                        AlignFiller11, AlignFiller12, AlignFiller13})
        filler();
}
