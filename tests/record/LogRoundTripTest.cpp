#include "platform/UserLocale.h"
#include "record/LogReader.h"
#include "record/LogStamps.h"
#include "record/ResultLog.h"
#include "tests/support/ThisSystem.h"

#include "tests/support/FixedLogHeader.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// Log blocks written under the locale that the environment selects, each
// suite in a process of its own, and read back by the logs' reader, which
// knows the form that locale writes.

namespace {

// A day and month of 12 or less read both ways in some forms; each case
// says whether its date is also read where the locale's form is not known:
// in another machine's block, or by a reader without the form.
struct TStampCase {
    TCalendarDate Date;
    TTimeOfDay Time;
    bool ReadElsewhere;
};

using TDate = std::optional<std::tuple<int, int, int>>;

TDate Tuple(const std::optional<TCalendarDate>& date) {
    if (!date)
        return std::nullopt;
    return std::tuple{date->Year, date->Month, date->Day};
}

// The machine of FixedLogHeader, whose description carries no clock.
const std::string ThisMachine = "AMD EPYC";
const std::string OtherMachine = "Intel Xeon, 3000.0 MHz, 8 CPU cores, 1 physical CPUs";

void ExpectRoundTrip(const char* localeName, const std::vector<TStampCase>& cases) {
    ASSERT_EQ(QLocale::system().name(), localeName);
    const IUserLocale& locale = SystemUserLocale();
    const TLocalStampForm localForm(locale, ThisMachine);
    std::string log;
    std::vector<std::string> shortDates;
    for (const TStampCase& c : cases) {
        TLogHeader header = FixedLogHeader();
        header.ShortDate = locale.FormatShortDate(c.Date);
        header.LongTime = locale.FormatLongTime(c.Time);
        shortDates.push_back(header.ShortDate);
        log += ComposeLogBlock(TRunKind::rkBenchmark, header, {"Max_ZRN_IA32_1_a\t8\t812"});
    }
    TTextLogSource source(log);
    TLogReadCounts counts;
    std::size_t block = 0;
    ReadLogBlocks(source, counts, [&](const TLogBlock& read) {
        ASSERT_LT(block, cases.size());
        const TStampCase& c = cases[block];
        const std::string& stamp = read.Header.Stamp;
        EXPECT_EQ(StampDate(stamp), shortDates[block]) << stamp;
        EXPECT_EQ(Tuple(ReadBlockDate(read.Header, localForm)), Tuple(c.Date)) << stamp;
        TLogBlockHeader elsewhere = read.Header;
        elsewhere.CpuDescription = OtherMachine;
        const TDate readElsewhere = c.ReadElsewhere ? Tuple(c.Date) : std::nullopt;
        EXPECT_EQ(Tuple(ReadBlockDate(elsewhere, localForm)), readElsewhere) << stamp;
        EXPECT_EQ(Tuple(ReadBlockDate(read.Header, TLocalStampForm())), readElsewhere) << stamp;
        EXPECT_EQ(read.Candidates.at("Max_ZRN_IA32_1_a").Milliseconds.size(), 1u);
        ++block;
    });
    EXPECT_EQ(counts.Blocks, cases.size());
    EXPECT_EQ(counts.TruncatedBlocks + counts.OtherVersionBlocks + counts.LinesOutsideBlocks +
                  counts.UnknownLines,
              0u);
}

// Stamps as this program wrote them under other locales, 5 January and
// 5 June 2026. "5/1/26 1:02:03 PM" of the day-first locale is also how the
// month-first one writes 1 May: on this machine the two cannot be told
// apart, so that locale's stamps are taken only from another machine.
struct TRecordedStamp {
    const char* Locale;
    const char* Stamp;
    TCalendarDate Date;
    bool OtherMachineOnly;
};

constexpr TCalendarDate January5{2026, 1, 5}, June5{2026, 6, 5};

const TRecordedStamp RecordedStamps[] = {
    {"C", "5 Jan 2026 13:02:03", January5, false},
    {"C", "5 Jun 2026 00:00:27", June5, false},
    {"de_DE", "05.01.26 13:02:03", January5, false},
    {"de_DE", "05.06.26 00:00:27", June5, false},
    {"en_US", "1/5/26 1:02:03 PM", January5, false},
    {"en_US", "6/5/26 12:00:27 AM", June5, false},
    {"ko_KR", "26. 1. 5. 오후 1시 2분 3초", January5, false},
    {"ko_KR", "26. 6. 5. 오전 12시 0분 27초", June5, false},
    {"ja_JP", "2026/01/05 13時02分03秒", January5, false},
    {"ja_JP", "2026/06/05 0時00分27秒", June5, false},
    {"fa_IR", "۲۰۲۶/۱/۵ ۱۳:۰۲:۰۳ ()", January5, false},
    {"fa_IR", "۲۰۲۶/۶/۵ ۰:۰۰:۲۷ ()", June5, false},
    {"ar_EG", "٥\u200f/١\u200f/٢٠٢٦ ١:٠٢:٠٣ م", January5, false},
    {"ar_EG", "٥\u200f/٦\u200f/٢٠٢٦ ١٢:٠٠:٢٧ ص", June5, false},
    {"es_ES", "5/1/26 13:02:03 ()", January5, false},
    {"es_ES", "5/6/26 0:00:27 ()", June5, false},
    {"en_AU", "5/1/26 1:02:03 PM", January5, true},
    {"en_AU", "5/6/26 12:00:27 AM", June5, true},
};

// Under the locale of the suite, its own stamps of this machine are dated
// and every other stamp is dated rightly or not at all.
void ExpectRecordedStampsReadRightOrNotAtAll(const char* localeName) {
    ASSERT_EQ(QLocale::system().name(), localeName);
    const TLocalStampForm localForm(SystemUserLocale(), ThisMachine);
    for (const TRecordedStamp& recorded : RecordedStamps)
        for (const std::string& machine : {ThisMachine, OtherMachine}) {
            if (recorded.OtherMachineOnly && machine == ThisMachine)
                continue;
            TLogBlockHeader header;
            header.Stamp = recorded.Stamp;
            header.CpuDescription = machine;
            const TDate read = Tuple(ReadBlockDate(header, localForm));
            if (recorded.Locale == std::string_view(localeName) && machine == ThisMachine) {
                EXPECT_EQ(read, Tuple(recorded.Date)) << recorded.Stamp;
            } else if (read) {
                EXPECT_EQ(read, Tuple(recorded.Date)) << recorded.Stamp << " on " << machine;
            }
        }
}

constexpr TTimeOfDay Midnight{0, 0, 27}, Afternoon{13, 2, 3}, LastSecond{23, 59, 59};

// Every date read: the form tells the order.
std::vector<TStampCase> AllRead() {
    return {{{2026, 1, 5}, Midnight, true},
            {{2026, 12, 22}, Afternoon, true},
            {{2026, 6, 5}, LastSecond, true},
            {{2027, 11, 30}, Afternoon, true},
            {{2030, 2, 28}, Midnight, true}};
}

TEST(CLocale, NamedMonth) {
    ExpectRoundTrip("C", AllRead());
    ExpectRecordedStampsReadRightOrNotAtAll("C");
}

TEST(DecimalCommaLocale, DotsWithoutBlanks) {
    ExpectRoundTrip("de_DE", AllRead());
    ExpectRecordedStampsReadRightOrNotAtAll("de_DE");
}

TEST(JapaneseLocale, YearFirstAndATimeWithoutColons) {
    ExpectRoundTrip("ja_JP", AllRead());
    ExpectRecordedStampsReadRightOrNotAtAll("ja_JP");
}

TEST(PersianLocale, PersianDigitsYearFirst) {
    ExpectRoundTrip("fa_IR", AllRead());
    ExpectRecordedStampsReadRightOrNotAtAll("fa_IR");
}

// "1/5/26" is also the form that writes the day first ("d/M/yy").
TEST(TwelveHourLocale, MonthFirstReadElsewhereWhereTheNumbersAllowOneDate) {
    ExpectRoundTrip("en_US", {{{2026, 1, 5}, Midnight, false},
                              {{2026, 12, 22}, Afternoon, true},
                              {{2026, 6, 5}, LastSecond, false},
                              {{2027, 11, 30}, Afternoon, true},
                              {{2030, 2, 28}, Midnight, true}});
    ExpectRecordedStampsReadRightOrNotAtAll("en_US");
}

// "26. 12. 22." is also the form that writes the day first ("d. M. yy.");
// a one-digit day last tells the year first.
TEST(KoreanLocale, YearFirstReadElsewhereWhereTheNumbersAllowOneDate) {
    ExpectRoundTrip("ko_KR", {{{2026, 1, 5}, Midnight, true},
                              {{2026, 12, 22}, Afternoon, false},
                              {{2026, 6, 5}, LastSecond, true},
                              {{2027, 11, 30}, Afternoon, false},
                              {{2030, 2, 28}, Midnight, false}});
    ExpectRecordedStampsReadRightOrNotAtAll("ko_KR");
}

// Arabic-Indic digits with right-to-left marks; a year last after slashes
// may follow the day or the month.
TEST(ArabicLocale, DayFirstReadElsewhereWhereTheNumbersAllowOneDate) {
    ExpectRoundTrip("ar_EG", {{{2026, 1, 5}, Midnight, false},
                              {{2026, 12, 22}, Afternoon, true},
                              {{2026, 6, 5}, LastSecond, false},
                              {{2027, 11, 30}, Afternoon, true},
                              {{2030, 2, 28}, Midnight, true}});
    ExpectRecordedStampsReadRightOrNotAtAll("ar_EG");
}

} // namespace
