#include "runs/RunTexts.h"
#include "runs/TestRuns.h"

#include "platform/KestleError.h"
#include "platform/UserLocale.h"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

int CharPosition(char c, std::string_view text) {
    const auto found = text.find(c);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

namespace {

// The spreads read at most this many characters of a value field.
constexpr std::size_t SpreadTextLength = 5;
// Spreads in percent up to these limits show green, then yellow; above, red.
constexpr double GreenSpreadLimit = 2;
constexpr double YellowSpreadLimit = 5;
constexpr int SpreadDecimals = 1;

// Plain digits, what benchmark lines carry, read the same in every locale:
// their value, or -1 for any other text, which goes to the locale. Reading
// them here keeps the sort's repeated passes cheap; nine digits fit.
inline std::int32_t PlainDigits(std::string_view text) {
    constexpr std::size_t Int32Digits = 9;
    if (text.empty() || text.size() > Int32Digits)
        return -1;
    std::int32_t digits = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        digits = digits * 10 + (c - '0');
    }
    return digits;
}

std::optional<double> ReadNumber(const IUserLocale& locale, std::string_view text) {
    const std::int32_t digits = PlainDigits(text);
    if (digits >= 0)
        return digits;
    return locale.ReadFloat(std::string(text));
}

// Out of line, so that the path of plain digits stays short.
[[gnu::noinline]] double ReadSortValueByLocale(const IUserLocale& locale, std::string_view field) {
    if (const std::optional<double> value = locale.ReadFloat(std::string(field)))
        return *value;
    throw KestleError("'" + std::string(field) + "' is not a valid floating point value");
}

inline double ReadSortValue(const IUserLocale& locale, const std::string& line) {
    const std::string_view field = ValueField(line);
    const std::int32_t digits = PlainDigits(field);
    return digits >= 0 ? digits : ReadSortValueByLocale(locale, field);
}

// A spread's value; a text that reads as no number counts as 0.
double ReadSpreadValue(const IUserLocale& locale, std::string_view text) {
    return ReadNumber(locale, text).value_or(0);
}

std::string_view SpreadText(std::string_view line) {
    return ValueField(line).substr(0, SpreadTextLength);
}

double SpreadPercent(double first, double second) {
    const double mean = (first + second) / 2;
    const double difference = std::fabs(first - second);
    if (mean == 0)
        throw KestleError(difference == 0 ? "Invalid floating point operation"
                                          : "Floating point division by zero");
    // The x87 unit keeps 80 bits in its registers; the store rounds the
    // spread to a double, so that equal spreads compare equal.
    const volatile double spread = 100 * difference / mean;
    return spread;
}

TColour SpreadColour(double spread) {
    if (spread <= GreenSpreadLimit)
        return clResultGreen;
    if (spread <= YellowSpreadLimit)
        return clResultYellow;
    return clResultRed;
}

struct TSpreadPair {
    std::string_view FirstName, SecondName;
    std::string_view FirstText, SecondText;
    double Spread;
};

// Walks the pairs of lines (i < j, both ascending) whose names give the same
// key, and lets `show` display every spread above the largest so far, then
// repaints. A line whose name gives no key takes part in no pair.
template <class TGroupKey, class TShow>
void ShowLargestSpread(const TReportLines& report, const IUserLocale& locale, IRunDisplay& display,
                       TGroupKey groupKey, TShow show) {
    const int count = report.Count();
    if (count < 2)
        return;
    // Every line's key, as a number, is found once for all pairs: the report
    // cannot change while the analysis runs, and the pairs are many.
    constexpr int NoGroup = -1;
    std::vector<int> groups(static_cast<std::size_t>(count), NoGroup);
    std::unordered_map<std::string_view, int> groupNumbers;
    for (int i = 0; i < count; ++i)
        if (const std::optional<std::string_view> key = groupKey(NameField(report.Get(i))))
            groups[static_cast<std::size_t>(i)] =
                groupNumbers.try_emplace(*key, static_cast<int>(groupNumbers.size())).first->second;

    double maximum = 0;
    for (int i = 0; i < count; ++i) {
        const int group = groups[static_cast<std::size_t>(i)];
        if (group == NoGroup)
            continue;
        for (int j = i + 1; j < count; ++j) {
            if (groups[static_cast<std::size_t>(j)] != group)
                continue;
            const std::string& first = report.Get(i);
            const std::string& second = report.Get(j);
            const std::string_view firstText = SpreadText(first);
            const std::string_view secondText = SpreadText(second);
            const double spread = SpreadPercent(ReadSpreadValue(locale, firstText),
                                                ReadSpreadValue(locale, secondText));
            if (spread > maximum) {
                maximum = spread;
                show(TSpreadPair{NameField(first), NameField(second), firstText, secondText,
                                 spread});
                display.Repaint();
            }
        }
    }
}

bool EndsInCopyLetter(std::string_view name) {
    return !name.empty() && name.back() >= 'a' && name.back() <= 'd';
}

} // namespace

void TTestRuns::SortReport() {
    bool exchanged;
    do {
        exchanged = false;
        for (int i = 0; i + 1 < Report.Count(); ++i) {
            const double current = ReadSortValue(Locale, Report.Get(i));
            const double next = ReadSortValue(Locale, Report.Get(i + 1));
            if (next < current) {
                exchanged = true;
                Report.Exchange(i, i + 1);
            }
        }
    } while (exchanged);
}

void TTestRuns::ShowMaxSpread() {
    ShowLargestSpread(
        Report, Locale, Display,
        [](std::string_view name) { return std::optional<std::string_view>(name); },
        [this](const TSpreadPair& pair) {
            Display.SetText(TInfoBox::Bench1, std::string(pair.FirstText));
            Display.SetText(TInfoBox::Bench2, std::string(pair.SecondText));
            Display.SetText(TInfoBox::MaxSpreadBenchPercentage,
                            Locale.FormatFixed(pair.Spread, SpreadDecimals));
            Display.SetText(TInfoBox::FunctionName, std::string(pair.FirstName));
            Display.SetColour(TInfoBox::MaxSpreadBenchPercentage, SpreadColour(pair.Spread));
        });
}

void TTestRuns::ShowAlignmentSpread() {
    ShowLargestSpread(
        Report, Locale, Display,
        // Copies of one implementation, the copy letter in lower case.
        [](std::string_view name) {
            return EndsInCopyLetter(name) ? std::optional(ImplementationName(name)) : std::nullopt;
        },
        [this](const TSpreadPair& pair) {
            Display.SetText(TInfoBox::Bench1, std::string(pair.FirstText));
            Display.SetText(TInfoBox::Bench2, std::string(pair.SecondText));
            Display.SetText(TInfoBox::AlignMaxSpreadBenchPercentage,
                            Locale.FormatFixed(pair.Spread, SpreadDecimals));
            Display.SetText(TInfoBox::AlignFunctionName1, std::string(pair.FirstName));
            Display.SetText(TInfoBox::AlignFunctionName2, std::string(pair.SecondName));
        });
}
