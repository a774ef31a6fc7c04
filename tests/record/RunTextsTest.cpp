/*
 * Checks the tab-separated report lines in both directions: the functions that write them, and
 * those that read them back whole or field by field. ReadReportLine is strict and gives nothing
 * for a line in none of the three forms, whereas the field functions return some text for every
 * line tried here. The progress line is checked last, composed from a report line and its place in
 * the run.
 */
#include "record/RunTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportLineTest, EachRunWritesItsFieldsPartedByTabs) {
    // The residue is passed as its digit character and written as it is; reading the same line
    // back gives the number 12.
    EXPECT_EQ(BenchmarkLine("Max_CMOV_3_b", 'C', 812), "Max_CMOV_3_b\tC\t812");
    EXPECT_EQ(ValidationLine("Max_RTL_IA32_1_a", true), "Max_RTL_IA32_1_a\tPassed");
    EXPECT_EQ(ValidationLine("Max_RTL_IA32_1_a", false), "Max_RTL_IA32_1_a\tFailed");
    EXPECT_EQ(AlignmentCheckLine("Max_Ulk_Pas_1_d", '8'), "Max_Ulk_Pas_1_d\t8");
}

// What the log reader, the batch result and the ranking take from a line.
TEST(ReportLineTest, ALineIsReadAsTheRunThatWroteIt) {
    using enum TReportLineKind;
    // The defaults are also expectations: a field that a kind of line does not carry must be read
    // as zero or false.
    struct TCase {
        const char* Line;
        std::optional<TReportLineKind> Kind;
        unsigned Residue = 0;
        std::uint32_t Milliseconds = 0;
        bool Passed = false;
    };
    // The residue is one upper-case hexadecimal digit, so F gives 15 while c and 10 are refused.
    // The name may be neither empty nor hold a blank, and a further tab field makes the line
    // unreadable.
    const TCase cases[] = {
        {"Max_CMOV_3_b\tC\t812", rlBenchmark, 12, 812},
        {"Max_A_a\t0\t999999999", rlBenchmark, 0, 999999999},
        {"Max_A_a\tF\t0", rlBenchmark, 15, 0},
        {"Max_A_a\tPassed", rlValidation, 0, 0, true},
        {"Max_A_a\tFailed", rlValidation},
        {"Max_Ulk_Pas_1_d\t8", rlAlignmentCheck, 8},
        // Ten digits are more than a run's milliseconds; a sign or a point is none.
        {"Max_A_a\t4\t1000000000", std::nullopt},
        {"Max_A_a\t4\t-5", std::nullopt},
        {"Max_A_a\t4\t81.2", std::nullopt},
        {"Max_A_a\t4\t", std::nullopt},
        {"Max_A_a\tc\t812", std::nullopt},
        {"Max_A_a\t10\t812", std::nullopt},
        {"Max_A_a\tpassed", std::nullopt},
        {"Max_A_a\tPassed\t1", std::nullopt},
        {"Max_A_a\t4\t812\t1", std::nullopt},
        {"Max A\t4\t812", std::nullopt},
        {"\t4\t812", std::nullopt},
        {"Max_A_a", std::nullopt},
    };
    for (const TCase& c : cases) {
        const auto read = ReadReportLine(c.Line);
        // This has to be an ASSERT, since the lines below dereference both optionals and rely on
        // them being set together.
        ASSERT_EQ(read.has_value(), c.Kind.has_value()) << c.Line;
        if (!read)
            continue;
        EXPECT_EQ(read->Kind, *c.Kind) << c.Line;
        // The name must also agree with what NameField takes from the same line.
        EXPECT_EQ(read->Name, NameField(c.Line)) << c.Line;
        EXPECT_EQ(read->Residue, c.Residue) << c.Line;
        EXPECT_EQ(read->Milliseconds, c.Milliseconds) << c.Line;
        EXPECT_EQ(read->Passed, c.Passed) << c.Line;
    }
    // A name may have 64 characters; one more and the line is refused.
    EXPECT_FALSE(ReadReportLine(std::string(65, 'a') + "\t4\t812"));
    EXPECT_TRUE(ReadReportLine(std::string(64, 'a') + "\t4\t812"));
}

TEST(ReportLineTest, FieldsAreReadByTheirTabs) {
    struct TCase {
        const char* Line;
        const char* Name;
        const char* Digit;
        const char* Value;
    };
    // The digit is the first character after the tab, whatever it is, so "Passed" gives "P". The
    // value is what follows the last tab. Without a tab the name and the value are both the whole
    // line and the digit is empty.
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
    // The unit is added to a benchmark's value and not to a validation's result.
    EXPECT_EQ(FormatProgressLine(TRunKind::rkBenchmark, "Max_CMOV_3_b\t4\t812", 3, 24),
              "[3/24] Max_CMOV_3_b: 812 ms");
    EXPECT_EQ(FormatProgressLine(TRunKind::rkValidation, "Max_RTL_IA32_1_a\tPassed", 24, 24),
              "[24/24] Max_RTL_IA32_1_a: Passed");
    // Without a tab the text is shown once, although NameField and ValueField would both return
    // it.
    EXPECT_EQ(FormatProgressLine(TRunKind::rkValidation, "no tab here", 1, 24),
              "[1/24] no tab here");
}

} // namespace
