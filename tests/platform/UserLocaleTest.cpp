/*
 * Tests how numbers, times and dates are written in the user's locale and how numbers are read
 * back. The locale is fixed for the whole process, so each suite first asserts its name and stops
 * there under a wrong environment, before the differences in format could mislead. The helpers run
 * tables of cases through SystemUserLocale.
 */
#include "platform/UserLocale.h"
#include "platform/qt/SystemUserLocale.h"

#include <QLocale>

#include <gtest/gtest.h>

// Each suite runs in a process whose environment selects its locale.

namespace {

struct TTimeCase {
    TTimeOfDay Time;
    const char* Text;
};

// An empty Value means that the text is refused as a whole, not read up to the first character
// that does not fit: "1,5" with a decimal point gives nothing, not 1.
struct TReadCase {
    const char* Text;
    std::optional<double> Value;
};

void ExpectReads(const std::vector<TReadCase>& cases) {
    for (const TReadCase& c : cases)
        EXPECT_EQ(SystemUserLocale().ReadFloat(c.Text), c.Value) << c.Text;
}

void ExpectTimes(const std::vector<TTimeCase>& cases) {
    for (const TTimeCase& c : cases)
        EXPECT_EQ(SystemUserLocale().FormatLongTime(c.Time), c.Text);
}

// Texts that no locale reads as a number.
const std::vector<TReadCase> NoNumbers = {
    {"", std::nullopt},    {"Passed", std::nullopt}, {"C", std::nullopt},
    {"inf", std::nullopt}, {"nan", std::nullopt},    {"1e999", std::nullopt},
};

TEST(CLocale, PointAndTwentyFourHourClock) {
    ASSERT_EQ(QLocale::system().name(), "C");
    const IUserLocale& locale = SystemUserLocale();
    EXPECT_EQ(locale.DecimalSeparator(), ".");
    EXPECT_EQ(locale.FormatFixed(9.5238, 1), "9.5");
    EXPECT_EQ(locale.FormatFixed(1234.5, 1), "1234.5");
    EXPECT_EQ(locale.FormatFixed(200, 1), "200.0");
    ExpectReads({{"1.5", 1.5}, {"123456", 123456}, {"-5", -5}, {"1,5", std::nullopt}});
    // Among these, "1e999" has the form of a number but lies beyond the largest double, about
    // 1.8e308.
    ExpectReads(NoNumbers);
    ExpectTimes({{{13, 2, 3}, "13:02:03"}, {{0, 0, 0}, "00:00:00"}});
    EXPECT_EQ(locale.FormatShortDate({2026, 1, 5}), "5 Jan 2026");
}

TEST(DecimalCommaLocale, CommaAndNoGroupSeparators) {
    ASSERT_EQ(QLocale::system().name(), "de_DE");
    const IUserLocale& locale = SystemUserLocale();
    EXPECT_EQ(locale.DecimalSeparator(), ",");
    EXPECT_EQ(locale.FormatFixed(9.5238, 1), "9,5");
    EXPECT_EQ(locale.FormatFixed(1234.5, 1), "1234,5");
    // The point is the group separator here: neither written nor read.
    ExpectReads({{"1,5", 1.5}, {"12345", 12345}, {"1.5", std::nullopt}, {"1.234", std::nullopt}});
    ExpectReads(NoNumbers);
    ExpectTimes({{{13, 2, 3}, "13:02:03"}, {{0, 0, 0}, "00:00:00"}});
    EXPECT_EQ(locale.FormatShortDate({2026, 1, 5}), "05.01.26");
}

TEST(TwelveHourLocale, MarkerAfterTheTimeAndNoTimeZone) {
    ASSERT_EQ(QLocale::system().name(), "en_US");
    const IUserLocale& locale = SystemUserLocale();
    EXPECT_EQ(locale.DecimalSeparator(), ".");
    // English groups thousands with a comma. It is neither written here nor accepted below, where
    // "1,234" gives no value rather than 1234.
    EXPECT_EQ(locale.FormatFixed(1234.5, 1), "1234.5");
    ExpectReads({{"1.5", 1.5}, {"1,234", std::nullopt}});
    ExpectReads(NoNumbers);
    // A twelve-hour clock has no hour 0: midnight is 12 AM, and 13 becomes 1 PM.
    ExpectTimes(
        {{{13, 2, 3}, "1:02:03 PM"}, {{0, 0, 0}, "12:00:00 AM"}, {{11, 59, 59}, "11:59:59 AM"}});
    EXPECT_EQ(locale.FormatShortDate({2026, 1, 5}), "1/5/26");
}

// The day-period marker and the units are Korean letters: the texts come in
// the locale's encoding, UTF-8 (this file's own).
TEST(KoreanLocale, LettersInTheLocalesEncoding) {
    ASSERT_EQ(QLocale::system().name(), "ko_KR");
    const IUserLocale& locale = SystemUserLocale();
    EXPECT_EQ(locale.DecimalSeparator(), ".");
    ExpectReads({{"1.5", 1.5}, {"1,5", std::nullopt}});
    // The marker stands before the time here, and minutes and seconds are not padded: 0 minutes is
    // a single digit.
    ExpectTimes({{{0, 0, 27}, "오전 12시 0분 27초"}, {{13, 2, 3}, "오후 1시 2분 3초"}});
    EXPECT_EQ(locale.FormatShortDate({2026, 1, 5}), "26. 1. 5.");
}

} // namespace
