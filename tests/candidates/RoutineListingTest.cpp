/*
 * Checks the reading of routines from a text listing with lines of the form NAME: HEX BYTES.
 * Faults come in two grades: one that concerns a single routine puts it among the refusals while
 * the others load, and one that makes the file itself unreadable throws KestleError and loads
 * nothing. Each table of cases covers one outcome, and the remaining tests cover line ends and the
 * limits on name length, routine length and count.
 */
#include "candidates/RoutineListing.h"

#include "platform/KestleError.h"

#include <gtest/gtest.h>

namespace {

// The length is passed explicitly, so a NUL inside the text reaches the reader. The text is often
// a temporary that is gone after the call, so what is returned must not point into it.
TRoutineFileContent Listing(const std::string& text) {
    return ReadRoutines(
        std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

struct TGoodListing {
    const char* Text;
    const char* Name;
    std::vector<unsigned char> Bytes;
};

class GoodListingTest : public testing::TestWithParam<TGoodListing> {};

TEST_P(GoodListingTest, LoadsTheRoutine) {
    const TRoutineFileContent content = Listing(GetParam().Text);
    ASSERT_EQ(content.Routines.size(), 1u);
    EXPECT_TRUE(content.Refusals.empty());
    EXPECT_EQ(content.Routines[0].Name, GetParam().Name);
    EXPECT_EQ(content.Routines[0].Bytes, GetParam().Bytes);
}

// Together the cases cover bytes with and without spaces, both letter cases, tabs, a missing last
// newline and CR LF. The "ab" in the comment would be one more byte if the comment were not cut
// off, and the commented-out Other must not load.
INSTANTIATE_TEST_SUITE_P(
    Lines, GoodListingTest,
    testing::Values(
        TGoodListing{"Max: 39 d0 0f 4c c2 c3\n", "Max", {0x39, 0xd0, 0x0f, 0x4c, 0xc2, 0xc3}},
        TGoodListing{"Max:39d00f4cc2c3", "Max", {0x39, 0xd0, 0x0f, 0x4c, 0xc2, 0xc3}},
        TGoodListing{
            "  My_Max_2 :\t89 D0 c3  # the comment: ab\r\n", "My_Max_2", {0x89, 0xd0, 0xc3}},
        // A UTF-8 byte order mark is no part of the first name.
        TGoodListing{"\xEF\xBB\xBFMax: c3\n", "Max", {0xc3}},
        TGoodListing{"# a listing\n\n   \n# Other: c3\nMax: c3\n", "Max", {0xc3}}));

struct TBadLine {
    const char* Text;
    const char* Reason;
};

class RefusedLineTest : public testing::TestWithParam<TBadLine> {};

// The routine of the line is refused by name; the others of the file load.
TEST_P(RefusedLineTest, RefusesThatRoutineOnly) {
    // The good line comes first for two reasons: the messages can then be seen to count lines,
    // giving 2, and the case that repeats the name Good has something to clash with. The first of
    // the two is the one kept.
    const TRoutineFileContent content = Listing(std::string("Good: c3\n") + GetParam().Text);
    ASSERT_EQ(content.Routines.size(), 1u);
    EXPECT_EQ(content.Routines[0].Name, "Good");
    ASSERT_EQ(content.Refusals.size(), 1u);
    EXPECT_EQ(content.Refusals[0].Reason, GetParam().Reason);
}

// In "8 9" the lone digits are not joined into 89. Faults in the digits name their line; those of
// the routine as a whole do not.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLineTest,
    testing::Values(TBadLine{"Bad: 8", "line 2: a byte has a single hex digit"},
                    TBadLine{"Bad: 8 9", "line 2: a byte has a single hex digit"},
                    TBadLine{"Bad: 0x90", "line 2: 'x' is not a hex digit"},
                    TBadLine{"Bad: c3 zz", "line 2: 'z' is not a hex digit"},
                    TBadLine{"Bad:", "it is empty"},
                    TBadLine{"Good: 90", "the file names it twice"},
                    TBadLine{"a/b: c3", "its name is not made of letters, digits and '_' (at "
                                        "most 62), which report lines take"},
                    TBadLine{"my.max: c3", "its name is not made of letters, digits and '_' (at "
                                           "most 62), which report lines take"}));

// Old Mac editors end lines with CR alone; each is a line of its own.
TEST(ListingLineEndsTest, CarriageReturnsAloneEndLines) {
    // CR CR holds an empty line between its two ends, while CR LF is a single end.
    const TRoutineFileContent content = Listing("One: c3\rTwo: 90 c3\r\rThree: c3\r\nFour: c3");
    std::vector<std::string> names;
    for (const TLoadedRoutine& routine : content.Routines)
        names.push_back(routine.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    EXPECT_TRUE(content.Refusals.empty());
    try {
        Listing("Good: c3\rBad c3\r");
        ADD_FAILURE() << "a line without its colon was taken";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "line 2 is not \"NAME: HEX BYTES\"");
    }
}

// The longest name allowed and one character more, in one file, so that the limit is seen from
// both sides.
TEST(ListingNamesTest, ANameOfSixtyTwoLoadsAndOneMoreDoesNot) {
    const TRoutineFileContent content =
        Listing(std::string(62, 'M') + ": c3\n" + std::string(63, 'N') + ": c3\n");
    ASSERT_EQ(content.Routines.size(), 1u);
    EXPECT_EQ(content.Routines[0].Name, std::string(62, 'M'));
    ASSERT_EQ(content.Refusals.size(), 1u);
}

TEST(RefusedLineNamesTest, NamesTheRoutine) {
    const TRoutineFileContent content = Listing("Bad: 0x90\n");
    ASSERT_EQ(content.Refusals.size(), 1u);
    EXPECT_EQ(content.Refusals[0].Name, "Bad");
}

TEST(LongRoutineTest, RefusesARoutineOverFourKibibytes) {
    // Two digits make a byte: 8192 digits are the 4096 bytes that still fit, and 8194 are 4097.
    const TRoutineFileContent content =
        Listing("Fits: " + std::string(2 * LongestRoutine, '9') +
                "\nLong: " + std::string(2 * LongestRoutine + 2, '9') + "\n");
    ASSERT_EQ(content.Routines.size(), 1u);
    EXPECT_EQ(content.Routines[0].Bytes.size(), LongestRoutine);
    ASSERT_EQ(content.Refusals.size(), 1u);
    EXPECT_EQ(content.Refusals[0].Name, "Long");
    EXPECT_EQ(content.Refusals[0].Reason, "it is longer than 4096 bytes");
}

struct TDamagedListing {
    // A std::string rather than a character pointer, because one case holds a NUL at which a
    // pointer's text would end.
    std::string Text;
    const char* Reason;
};

class DamagedListingTest : public testing::TestWithParam<TDamagedListing> {};

TEST_P(DamagedListingTest, LoadsNothing) {
    try {
        Listing(GetParam().Text);
        FAIL() << "no error";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), GetParam().Reason);
    }
}

// Gives each routine its own name, so that only their number can be the cause of a refusal.
std::string ManyRoutines(std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index)
        text.append("R").append(std::to_string(index)).append(": c3\n");
    return text;
}

// The explicit length of 9 keeps the NUL after the 8 characters of the line. That NUL, or a
// control character such as 0x1b, means the file is no text at all, so no line number is given.
// One routine over the limit refuses the whole file, not just the last routine.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedListingTest,
    testing::Values(
        TDamagedListing{"Good: c3\nMax 89 d0", "line 2 is not \"NAME: HEX BYTES\""},
        TDamagedListing{"  : c3", "line 1 is not \"NAME: HEX BYTES\""},
        TDamagedListing{std::string("Max: c3\n\0", 9),
                        "it is neither an i386 object file nor a text listing"},
        TDamagedListing{"Max: c3\x1b", "it is neither an i386 object file nor a text listing"},
        TDamagedListing{ManyRoutines(MostRoutines + 1), "it holds more than 64 routines"}));

// The counterpart of the case with one routine more: the limit itself is still allowed.
TEST(RoutineCountTest, LoadsSixtyFourRoutines) {
    EXPECT_EQ(Listing(ManyRoutines(MostRoutines)).Routines.size(), MostRoutines);
}

} // namespace
