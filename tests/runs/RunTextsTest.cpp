/*
 * Pins the text of report lines and how they are read back: writers part the fields by tabs,
 * readers find them by the same tabs, and a progress line is built from a finished report line.
 */
#include "runs/RunTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportLineTest, EachRunWritesItsFieldsPartedByTabs) {
    EXPECT_EQ(BenchmarkLine("Max_CMOV_3_b", 'C', 812), "Max_CMOV_3_b\tC\t812");
    EXPECT_EQ(ValidationLine("Max_RTL_IA32_1_a", true), "Max_RTL_IA32_1_a\tPassed");
    EXPECT_EQ(ValidationLine("Max_RTL_IA32_1_a", false), "Max_RTL_IA32_1_a\tFailed");
    EXPECT_EQ(AlignmentCheckLine("Max_Ulk_Pas_1_d", '8'), "Max_Ulk_Pas_1_d\t8");
}

TEST(ReportLineTest, FieldsAreReadByTheirTabs) {
    struct TCase {
        const char* Line;
        const char* Name;
        const char* Digit;
        const char* Value;
    };
    // The digit is the one character after the first tab, so "Passed" yields "P"; the value
    // follows the last tab. A line without a tab is its own name and value and has no digit.
    const TCase cases[] = {
        {"Max_CMOV_3_b\tC\t812", "Max_CMOV_3_b", "C", "812"},
        {"Max_A_a\tPassed", "Max_A_a", "P", "Passed"},
        {"no tab here", "no tab here", "", "no tab here"},
        {"ends in a tab\t", "ends in a tab", "", ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(NameField(c.Line), c.Name) << c.Line;
        EXPECT_EQ(AlignmentDigitField(c.Line), c.Digit) << c.Line;
        EXPECT_EQ(ValueField(c.Line), c.Value) << c.Line;
    }
}

TEST(ReportLineTest, ProgressLineShowsPlaceNameAndResult) {
    EXPECT_EQ(FormatProgressLine(TRunKind::rkBenchmark, "Max_CMOV_3_b\t4\t812", 3, 24),
              "[3/24] Max_CMOV_3_b: 812 ms");
    EXPECT_EQ(FormatProgressLine(TRunKind::rkValidation, "Max_RTL_IA32_1_a\tPassed", 24, 24),
              "[24/24] Max_RTL_IA32_1_a: Passed");
    EXPECT_EQ(FormatProgressLine(TRunKind::rkValidation, "no tab here", 1, 24),
              "[1/24] no tab here");
}

} // namespace
