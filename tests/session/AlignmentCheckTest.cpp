/*
 * Checks AlignCheck, which steps through the candidate list, adds a line with each name and the
 * last hex digit of the active function's address, then scans the whole report for a group with a
 * repeated digit. The first such group is named in a box that turns red; otherwise the box is
 * empty and green. Selecting another index runs the display's handler, which sets the active
 * function, so tests steer the digits by replacing that handler.
 */
#include "RunsOverFakes.h"
#include "candidates/CandidatePlacement.h"
#include "tests/support/ThisSystem.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using TLines = std::vector<std::string>;

// The digits of the candidates in list order, as the block places them.
const char ListDigits[] = "04C84C8080C4084C8C04C048";

struct AlignmentCheckTest : ::testing::Test, TRunsOverFakes {
    void SetUp() override { ActiveMaxFunction = LibraryMax; }
    // A check leaves the last selected function in the global pointer, in one test a copy from a
    // placement local to that test, so the pointer is reset for whatever runs next.
    void TearDown() override { ActiveMaxFunction = LibraryMax; }
    // Each four digits in list order belong to one group and hold 0, 4, 8 and C once, so these
    // lines repeat no digit within a group.
    TLines CheckLines() const {
        TLines lines;
        for (int i = 0; i < CandidateCount; ++i)
            lines.push_back(std::string(CandidateTable[static_cast<std::size_t>(i)].DisplayName) +
                            '\t' + ListDigits[i]);
        return lines;
    }
};

TEST_F(AlignmentCheckTest, EmptyReportGetsTheDigitsOfEveryCandidateAndStaysGreen) {
    // As at start-up: index 0 shown, the library routine active.
    std::vector<int> selected;
    Display.SelectionHandler = [&](int index) {
        selected.push_back(index);
        SelectActiveFunction(index);
    };
    Display.Texts[TInfoBox::AlignCheck] = "old";
    Runs.AlignCheck();

    EXPECT_EQ(Report.Lines(), CheckLines());
    EXPECT_EQ(Display.Text(TInfoBox::AlignCheck), "");
    EXPECT_EQ(Display.Colours.at(TInfoBox::AlignCheck), clResultGreen);
    EXPECT_EQ(Display.RepaintCount, 1);
    // Index 0 was selected already, so its handler did not run.
    std::vector<int> changes(CandidateCount - 1);
    std::iota(changes.begin(), changes.end(), 1);
    EXPECT_EQ(selected, changes);
    EXPECT_EQ(Display.SelectedIndex(), 23);
    EXPECT_EQ(ActiveMaxFunction, CandidateTable[23].Function);
}

TEST_F(AlignmentCheckTest, EveryLineOffsetKeepsTheDigitsOfTheCopiesItPlaced) {
    TCandidatePlacement placement(SystemExecutableMemory());
    Display.SelectionHandler = [&](int index) { placement.SelectActiveFunction(index); };
    // The offsets are multiples of 16, so moving the block leaves the last hex digit of each
    // address as it was.
    for (const TBlockPlacement at :
         {TBlockPlacement::bpLineOffset0, TBlockPlacement::bpLineOffset16,
          TBlockPlacement::bpLineOffset32, TBlockPlacement::bpLineOffset48}) {
        SCOPED_TRACE(*LineOffsetOf(at));
        placement.PlaceAt(at);
        Display.Selected = 0;
        Report.Clear();
        Runs.AlignCheck();
        EXPECT_EQ(Report.Lines(), CheckLines());
        EXPECT_EQ(Display.Text(TInfoBox::AlignCheck), "");
        EXPECT_EQ(Display.Colours.at(TInfoBox::AlignCheck), clResultGreen);
        EXPECT_EQ(ActiveMaxFunction, placement.Function(CandidateTable[23]));
    }
}

TEST_F(AlignmentCheckTest, SecondCheckOnTheSameReportStaysGreen) {
    Runs.AlignCheck();
    Runs.AlignCheck();
    // A group now has eight lines, the first one 0 4 C 8 0 4 C 8. The scan compares four digits
    // from each starting line, and four in a row never repeat one.
    TLines twice = CheckLines();
    const TLines once = CheckLines();
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Report.Lines(), twice);
    EXPECT_EQ(Display.Text(TInfoBox::AlignCheck), "");
    EXPECT_EQ(Display.Colours.at(TInfoBox::AlignCheck), clResultGreen);
}

TEST_F(AlignmentCheckTest, ScanNamesTheFirstGroupWithARepeatedDigit) {
    struct TCase {
        TLines Before;
        const char* Named; // empty: no repeated digit
    };
    // The check's own 24 lines follow those in Before, so one earlier line can be enough: the 4
    // given for Max_TQW_IA32_1_a meets the 4 that the check adds for it. Validation lines count by
    // the first letter of their result: two P match, while a lone F matches no address digit.
    const TCase cases[] = {
        {{"Max_TQW_IA32_1_a\t4\t1234"}, "Max_TQW_IA32_1"},
        {{"Max_ZRN_IA32_1_a\tPassed", "Max_ZRN_IA32_1_c\tPassed"}, "Max_ZRN_IA32_1"},
        {{"Max_Ulk_Pas_1_b\tFailed", "Max_RTL_IA32_1_a\t0\t900"}, "Max_RTL_IA32_1"},
        // Only four digits of a group count, from each starting line.
        {{"G_x_a\t1", "G_x_b\t2", "G_x_c\t3", "G_x_d\t4", "G_x_a\t1"}, ""},
        {{"G_x_a\t1", "G_x_b\t2", "G_x_c\t3", "G_x_d\t1"}, "G_x"},
        // Without an underscore the whole name is the group.
        {{"Foo\t7", "Fox\t7"}, ""},
        {{"Foo\t7", "Foo\t7"}, "Foo"},
        // An underscore anywhere in the line makes a group of the name less two.
        {{"Foo\tX_1", "Fxy\tX_2"}, "F"},
        // Empty digits never match.
        {{"G_x_a\t", "G_x_b\t"}, ""},
    };
    for (const TCase& c : cases) {
        Report.Clear();
        Display.Colours.clear();
        for (const std::string& line : c.Before)
            Report.Add(line);
        Runs.AlignCheck();
        const bool named = *c.Named != '\0';
        SCOPED_TRACE(c.Before.front());
        EXPECT_EQ(Display.Text(TInfoBox::AlignCheck), c.Named);
        EXPECT_EQ(Display.Colours.at(TInfoBox::AlignCheck), named ? clResultRed : clResultGreen);
        EXPECT_EQ(Report.Count(), static_cast<int>(c.Before.size()) + CandidateCount);
    }
}

TEST_F(AlignmentCheckTest, PlacementWithTwoEqualResiduesIsCaught) {
    struct TCase {
        int Index;
        unsigned Residue;
        const char* Named;
    };
    // Each residue repeats another of its group: index 6 takes the 4 of index 4, index 0 the C of
    // index 2, and index 23 the 0 of index 21.
    const TCase cases[] = {
        {6, 4, "Max_TQW_IA32_1"},
        {0, 12, "Max_RTL_IA32_1"},
        {23, 0, "Max_Ulk_Pas_1"},
    };
    for (const TCase& c : cases) {
        // Addresses that are only shown, never called.
        Display.SelectionHandler = [&](int index) {
            const unsigned residue = index == c.Index
                                         ? c.Residue
                                         : CandidateTable[static_cast<std::size_t>(index)].Residue;
            // The base ends in hex 0, so the residue alone is the last digit: 12 gives 5A3C770C.
            ActiveMaxFunction =
                reinterpret_cast<TMaxFunction>(std::uintptr_t{0x5A3C7700} + residue);
        };
        // From -1, going to index 0 is a change too, so the handler also runs for the first
        // candidate; the case that alters index 0 depends on it.
        Display.Selected = -1;
        Report.Clear();
        Runs.AlignCheck();
        EXPECT_EQ(Display.Text(TInfoBox::AlignCheck), c.Named);
        EXPECT_EQ(Display.Colours.at(TInfoBox::AlignCheck), clResultRed);
    }
}

} // namespace
