#include "record/LogStamps.h"

#include "record/RunTexts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Arabic-Indic and Extended Arabic-Indic digits, as some locales write
// numbers, in UTF-8: a lead byte and the trail byte of zero.
struct TDigitScript {
    unsigned char Lead;
    unsigned char Zero;
};
constexpr TDigitScript DigitScripts[] = {{0xD9, 0xA0}, {0xDB, 0xB0}};

// The marks that right-to-left locales put beside the numbers of a date,
// in UTF-8: left-to-right, right-to-left and Arabic letter mark.
constexpr std::string_view DirectionMarks[] = {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xD8\x9C"};

// A digit at the start of `text` in any of the scripts: its value, its
// script (0 for ASCII, then DigitScripts' in order) and its bytes.
struct TDigit {
    int Value;
    int Script;
    std::size_t Bytes;
};

std::optional<TDigit> DigitAt(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (IsDecimalDigit(text[0]))
        return TDigit{text[0] - '0', 0, 1};
    if (text.size() < 2)
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto trail = static_cast<unsigned char>(text[1]);
    for (std::size_t script = 0; script < std::size(DigitScripts); ++script) {
        const TDigitScript& s = DigitScripts[script];
        if (s.Lead == lead && trail >= s.Zero && trail <= s.Zero + 9)
            return TDigit{trail - s.Zero, static_cast<int>(script) + 1, 2};
    }
    return std::nullopt;
}

// `text` with every digit as an ASCII digit and without direction marks.
std::string PlainDigits(std::string_view text) {
    std::string plain;
    for (std::size_t at = 0; at < text.size();) {
        const auto mark =
            std::find_if(std::begin(DirectionMarks), std::end(DirectionMarks),
                         [&](std::string_view m) { return text.substr(at, m.size()) == m; });
        if (mark != std::end(DirectionMarks)) {
            at += mark->size();
            continue;
        }
        if (const auto digit = DigitAt(text.substr(at))) {
            plain += static_cast<char>('0' + digit->Value);
            at += digit->Bytes;
            continue;
        }
        plain += text[at++];
    }
    return plain;
}

std::size_t NumbersIn(std::string_view word) {
    std::size_t numbers = 0;
    bool inNumber = false;
    for (char c : word) {
        if (IsDecimalDigit(c) && !inNumber)
            ++numbers;
        inNumber = IsDecimalDigit(c);
    }
    return numbers;
}

} // namespace

std::string StampDate(std::string_view stamp) {
    // The time of day is the first word with a colon or, in locales that
    // write none, the words of the stamp's last three numbers, hours, minutes
    // and seconds ("13時02分03秒"); words before it without a number are a
    // marker such as AM, not part of the date.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < stamp.size()) {
        const auto blank = std::min(stamp.find(' ', start), stamp.size());
        if (blank > start)
            words.push_back(stamp.substr(start, blank - start));
        start = blank + 1;
    }
    const auto colon = std::find_if(words.begin(), words.end(), [](std::string_view word) {
        return word.find(':') != std::string_view::npos;
    });
    auto dateWords = static_cast<std::size_t>(colon - words.begin());
    constexpr std::size_t TimeNumbers = 3;
    if (colon == words.end())
        for (std::size_t numbers = 0; dateWords > 0 && numbers < TimeNumbers;)
            numbers += NumbersIn(PlainDigits(words[--dateWords]));
    while (dateWords > 0 && NumbersIn(PlainDigits(words[dateWords - 1])) == 0)
        --dateWords;
    if (dateWords == 0)
        return std::string(stamp);
    const char* const first = words.front().data();
    const char* const last = words[dateWords - 1].data() + words[dateWords - 1].size();
    return std::string(first, static_cast<std::size_t>(last - first));
}

namespace {

// The orders of day, month and year that a date of three numbers may be
// written in, as the locales' short formats write them: a four-digit year
// first is always followed by month and day, a year last after day and
// month, except that slashes also put the month first; a two-digit year may
// stand first or last, unless dots without blanks part the numbers.
enum class TDateOrder { YearMonthDay, DayMonthYear, MonthDayYear };

constexpr std::size_t YearDigits = 4;

int DigitsValue(std::string_view digits) {
    int number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

std::vector<TDateOrder> PossibleOrders(std::size_t firstDigits, std::size_t lastDigits,
                                       char separator, bool blanks) {
    using enum TDateOrder;
    if (firstDigits == YearDigits)
        return {YearMonthDay};
    if (lastDigits == YearDigits)
        return separator == '/' ? std::vector{DayMonthYear, MonthDayYear}
                                : std::vector{DayMonthYear};
    // A year has two digits or four: a last number of one is a day, and
    // the year stands first.
    if (lastDigits == 1)
        return separator == '.' && !blanks ? std::vector<TDateOrder>{} : std::vector{YearMonthDay};
    if (lastDigits != 2)
        return {};
    if (separator == '.' && !blanks)
        return {DayMonthYear};
    if (separator == '/')
        return {YearMonthDay, DayMonthYear, MonthDayYear};
    return {YearMonthDay, DayMonthYear};
}

std::optional<TCalendarDate> InRange(const TCalendarDate& date) {
    if (date.Month < 1 || date.Month > 12 || date.Day < 1 || date.Day > 31)
        return std::nullopt;
    return date;
}

// The date the three numbers give in `order`; none where a field is out of
// range or a year has neither four digits nor two.
std::optional<TCalendarDate> InOrder(TDateOrder order,
                                     const std::vector<std::string_view>& numbers) {
    std::size_t year = 2, month = 1, day = 0;
    if (order == TDateOrder::YearMonthDay)
        year = 0, day = 2;
    else if (order == TDateOrder::MonthDayYear)
        month = 0, day = 1;
    const std::size_t yearDigits = numbers[year].size();
    if (yearDigits != 2 && yearDigits != YearDigits)
        return std::nullopt;
    const TCalendarDate date{DigitsValue(numbers[year]) + (yearDigits == 2 ? 2000 : 0),
                             DigitsValue(numbers[month]), DigitsValue(numbers[day])};
    return InRange(date);
}

bool SameDate(const TCalendarDate& first, const TCalendarDate& second) {
    return first.Year == second.Year && first.Month == second.Month && first.Day == second.Day;
}

} // namespace

std::optional<TCalendarDate> ReadStampDate(std::string_view stampDate) {
    const std::string plain = PlainDigits(stampDate);
    const std::string_view date = plain;
    static constexpr std::string_view MonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    std::vector<std::string_view> numbers;
    int namedMonth = 0;
    char separator = 0;
    bool blanks = false;
    for (std::size_t at = 0; at < date.size();) {
        std::size_t end = at;
        if (IsDecimalDigit(date[at])) {
            while (end < date.size() && IsDecimalDigit(date[end]))
                ++end;
            numbers.push_back(date.substr(at, end - at));
        } else if (std::isalpha(static_cast<unsigned char>(date[at]))) {
            std::string word;
            while (end < date.size() && std::isalpha(static_cast<unsigned char>(date[end])))
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(date[end++])));
            for (int month = 0; month < 12; ++month)
                if (word.substr(0, 3) == MonthNames[month])
                    namedMonth = month + 1;
        } else {
            if (date[at] == ' ')
                blanks = true;
            else if (!separator)
                separator = date[at];
            end = at + 1;
        }
        at = end;
    }
    if (namedMonth && numbers.size() == 2) {
        const bool yearFirst = numbers[0].size() == YearDigits;
        if (numbers[yearFirst ? 0 : 1].size() != YearDigits)
            return std::nullopt;
        const int day = DigitsValue(numbers[yearFirst ? 1 : 0]);
        if (day < 1 || day > 31)
            return std::nullopt;
        return TCalendarDate{DigitsValue(numbers[yearFirst ? 0 : 1]), namedMonth, day};
    }
    if (namedMonth || numbers.size() != 3)
        return std::nullopt;
    // Read only where every order the form allows gives the same date.
    std::optional<TCalendarDate> read;
    for (const TDateOrder order :
         PossibleOrders(numbers[0].size(), numbers[2].size(), separator, blanks)) {
        const auto candidate = InOrder(order, numbers);
        if (!candidate)
            continue;
        if (read && !SameDate(*read, *candidate))
            return std::nullopt;
        read = candidate;
    }
    return read;
}

namespace {

// A text split at its numbers, each number a run of digits of one script.
struct TNumberedText {
    std::vector<std::string> Texts{1};
    struct TNumber {
        int Value;
        std::size_t Digits;
        int Script;
    };
    std::vector<TNumber> Numbers;
};

TNumberedText SplitAtNumbers(std::string_view text) {
    TNumberedText split;
    for (std::size_t at = 0; at < text.size();) {
        auto digit = DigitAt(text.substr(at));
        if (!digit) {
            split.Texts.back() += text[at++];
            continue;
        }
        TNumberedText::TNumber number{0, 0, digit->Script};
        constexpr int MostDigits = 6;
        for (; digit && digit->Script == number.Script; digit = DigitAt(text.substr(at))) {
            if (number.Digits < MostDigits)
                number.Value = number.Value * 10 + digit->Value;
            ++number.Digits;
            at += digit->Bytes;
        }
        split.Numbers.push_back(number);
        split.Texts.emplace_back();
    }
    return split;
}

// A stamp's date and its time of day as StampDate parts them; the time is
// empty where none was found.
std::pair<std::string, std::string> DateAndTime(std::string_view stamp) {
    std::string date = StampDate(stamp);
    const auto at = stamp.find(date);
    std::string_view time = at == std::string_view::npos || date.size() == stamp.size()
                                ? std::string_view()
                                : stamp.substr(at + date.size());
    if (!time.empty() && time.front() == ' ')
        time.remove_prefix(1);
    return {std::move(date), std::string(time)};
}

} // namespace

TLocalStampForm::TLocalStampForm(const IUserLocale& locale, std::string machine)
    : Machine(std::move(machine)) {
    // Day, month and year that no two fields share, and a day and month
    // of one digit that show whether they are written with two.
    constexpr TCalendarDate Distinct{2033, 11, 22}, OneDigit{2033, 1, 5};
    constexpr TTimeOfDay Morning{1, 2, 3}, Afternoon{13, 2, 3};
    const auto [date, morning] =
        DateAndTime(locale.FormatShortDate(Distinct) + " " + locale.FormatLongTime(Morning));
    const auto [oneDigitDate, afternoon] =
        DateAndTime(locale.FormatShortDate(OneDigit) + " " + locale.FormatLongTime(Afternoon));
    const TNumberedText distinct = SplitAtNumbers(date);
    const TNumberedText oneDigit = SplitAtNumbers(oneDigitDate);
    if (distinct.Numbers.size() != std::size(Fields) ||
        oneDigit.Numbers.size() != std::size(Fields) || distinct.Texts != oneDigit.Texts)
        return;
    for (std::size_t at = 0; at < std::size(Fields); ++at) {
        const auto& number = distinct.Numbers[at];
        const auto& small = oneDigit.Numbers[at];
        if (number.Script != small.Script)
            return;
        if (number.Value == Distinct.Day && small.Value == OneDigit.Day) {
            Fields[at] = TField::Day;
            TwoDigitDay = small.Digits == 2;
        } else if (number.Value == Distinct.Month && small.Value == OneDigit.Month) {
            Fields[at] = TField::Month;
            TwoDigitMonth = small.Digits == 2;
        } else if ((number.Digits == 2 && number.Value == Distinct.Year % 100) ||
                   (number.Digits == YearDigits && number.Value == Distinct.Year)) {
            if (small.Digits != number.Digits)
                return;
            Fields[at] = TField::Year;
            YearDigitCount = number.Digits;
        } else {
            return;
        }
        DateShape.Scripts.push_back(number.Script);
    }
    if (YearDigitCount == 0 || Fields[0] == Fields[1] || Fields[1] == Fields[2] ||
        Fields[0] == Fields[2])
        return;
    DateShape.Texts = distinct.Texts;
    for (const std::string* time : {&morning, &afternoon}) {
        const TNumberedText split = SplitAtNumbers(*time);
        TShape shape{split.Texts, {}};
        for (const auto& number : split.Numbers)
            shape.Scripts.push_back(number.Script);
        TimeShapes.push_back(std::move(shape));
    }
    Known = true;
}

std::optional<TCalendarDate> TLocalStampForm::Read(const TLogBlockHeader& header) const {
    if (!Known || SplitCpuClock(header.CpuDescription).Machine != Machine)
        return std::nullopt;
    const auto [dateText, timeText] = DateAndTime(header.Stamp);
    const TNumberedText time = SplitAtNumbers(timeText);
    const bool timeOfForm =
        std::any_of(TimeShapes.begin(), TimeShapes.end(), [&](const TShape& shape) {
            return shape.Texts == time.Texts &&
                   std::equal(shape.Scripts.begin(), shape.Scripts.end(), time.Numbers.begin(),
                              time.Numbers.end(), [](int script, const auto& number) {
                                  return script == number.Script;
                              });
        });
    const TNumberedText date = SplitAtNumbers(dateText);
    if (!timeOfForm || date.Texts != DateShape.Texts)
        return std::nullopt;
    TCalendarDate read{};
    for (std::size_t at = 0; at < std::size(Fields); ++at) {
        const auto& number = date.Numbers[at];
        if (number.Script != DateShape.Scripts[at])
            return std::nullopt;
        // A field written without a leading zero has no leading zero.
        const auto written = [&](bool twoDigits) {
            return twoDigits ? number.Digits == 2
                             : number.Digits == 1 || (number.Digits == 2 && number.Value >= 10);
        };
        switch (Fields[at]) {
        case TField::Year:
            if (number.Digits != YearDigitCount)
                return std::nullopt;
            read.Year = number.Value + (YearDigitCount == 2 ? 2000 : 0);
            break;
        case TField::Month:
            if (!written(TwoDigitMonth))
                return std::nullopt;
            read.Month = number.Value;
            break;
        case TField::Day:
            if (!written(TwoDigitDay))
                return std::nullopt;
            read.Day = number.Value;
            break;
        }
    }
    return InRange(read);
}

std::optional<TCalendarDate> ReadBlockDate(const TLogBlockHeader& header,
                                           const TLocalStampForm& local) {
    if (const auto read = local.Read(header))
        return read;
    return ReadStampDate(StampDate(header.Stamp));
}
