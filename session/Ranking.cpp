#include "record/RunTexts.h"
#include "session/SingleRuns.h"

#include "platform/Clock.h"
#include "platform/KestleError.h"
#include "platform/UserLocale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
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
// their value, or -1 for any other text, which goes to the locale.
inline std::int32_t PlainDigits(std::string_view text) {
    const auto milliseconds = ReadMillisecondsField(text);
    return milliseconds ? static_cast<std::int32_t>(*milliseconds) : -1;
}

std::optional<double> ReadNumber(const IUserLocale& locale, std::string_view text) {
    const std::int32_t digits = PlainDigits(text);
    if (digits >= 0)
        return digits;
    return locale.ReadFloat(std::string(text));
}

[[noreturn]] void RaiseNotAFloat(std::string_view text) {
    throw KestleError("'" + std::string(text) + "' is not a valid floating point value");
}

// One pass of the exchange sort over lines whose values are known.
void ExchangePass(TReportLines& report, std::vector<double>& values) {
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
        if (values[i + 1] < values[i]) {
            std::swap(values[i], values[i + 1]);
            report.Exchange(static_cast<int>(i), static_cast<int>(i + 1));
        }
}

// The order in which the exchange sort stops. No comparison with a NaN holds,
// so a NaN never moves and no line passes it; equal values are never
// exchanged. Each stretch between NaNs thus ends up sorted stably on its own.
std::vector<int> ExchangeSortOrder(const std::vector<double>& values) {
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    const auto valueOf = [&values](int line) { return values[static_cast<std::size_t>(line)]; };
    const auto isNan = [&valueOf](int line) { return std::isnan(valueOf(line)); };
    for (auto stretch = order.begin(); stretch != order.end();) {
        const auto end = std::find_if(stretch, order.end(), isNan);
        std::stable_sort(stretch, end,
                         [&valueOf](int a, int b) { return valueOf(a) < valueOf(b); });
        stretch = end == order.end() ? end : end + 1;
    }
    return order;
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

// Whole numbers from 0 to 2^31: their sums and differences are exact, so the
// one rounding of a spread is its division, and the spread of V with X falls
// (or stays) while X rises to V and rises (or stays) from V on.
bool IsSearchableValue(double value) {
    constexpr double Limit = 2147483648.0;
    return value >= 0 && value <= Limit && std::floor(value) == value;
}

struct TSpreadValue {
    double Value;
    bool Searchable;
};

// A spread's value; a text that reads as no number counts as 0. Plain digits
// are searchable as they stand.
TSpreadValue ReadSpreadValue(const IUserLocale& locale, std::string_view text) {
    const std::int32_t digits = PlainDigits(text);
    if (digits >= 0)
        return {static_cast<double>(digits), true};
    const double value = locale.ReadFloat(std::string(text)).value_or(0);
    return {value, IsSearchableValue(value)};
}

// Whether a value makes a spread above `bound` with `other`; for two
// searchable values a sum of 0 means both are 0, whose spread is undefined.
bool SpreadExceeds(double value, double other, double bound) {
    return value + other != 0 && SpreadPercent(value, other) > bound;
}

// The lines of one group in report order. When all their values are
// searchable, the first line after a given one whose spread with it beats
// the largest so far is found in logarithmic time: the spreads a set of
// values makes with V are largest at the set's smallest or largest value.
class TSpreadGroup {
public:
    void Add(int line, TSpreadValue value) {
        Lines.push_back(line);
        Values.push_back(value.Value);
        Searchable = Searchable && value.Searchable;
    }

    void Prepare() {
        const int count = Size();
        constexpr double Infinity = std::numeric_limits<double>::infinity();
        SuffixMin.assign(Values.size() + 1, Infinity);
        SuffixMax.assign(Values.size() + 1, -Infinity);
        NextZero.assign(Values.size(), count);
        for (int k = count - 1; k >= 0; --k) {
            SuffixMin[Index(k)] = std::min(SuffixMin[Index(k + 1)], Values[Index(k)]);
            SuffixMax[Index(k)] = std::max(SuffixMax[Index(k + 1)], Values[Index(k)]);
            if (k + 1 < count)
                NextZero[Index(k)] = Values[Index(k + 1)] == 0 ? k + 1 : NextZero[Index(k + 1)];
        }
        // The smallest value with the largest makes the largest spread.
        const double smallest = SuffixMin[0], largest = SuffixMax[0];
        LargestSpread = largest > 0 ? SpreadPercent(smallest, largest) : 0;
    }

    int Size() const { return static_cast<int>(Lines.size()); }
    int Line(int k) const { return Lines[Index(k)]; }
    double Value(int k) const { return Values[Index(k)]; }
    bool IsSearchable() const { return Searchable; }
    // No two members of a searchable group make a larger spread.
    double Largest() const { return LargestSpread; }
    // The first member after `k` whose value is 0; Size() when there is none.
    int NextZeroAfter(int k) const { return NextZero[Index(k)]; }

    // The first member in [from, to) whose spread with `value` exceeds
    // `bound`; `to` when there is none. Its spreads with `value` are defined.
    int FirstExceeding(int from, int to, double value, double bound) {
        if (from >= to)
            return to;
        // Most lines beat nothing from their first successor on.
        if (!SpreadExceeds(value, SuffixMin[Index(from)], bound) &&
            !SpreadExceeds(value, SuffixMax[Index(from)], bound))
            return to;
        if (Leaves == 0)
            BuildTree();
        const int found = Search(1, 0, Leaves, from, to, value, bound);
        return found < 0 ? to : found;
    }

private:
    static std::size_t Index(int k) { return static_cast<std::size_t>(k); }
    std::size_t Leaf(int k) const { return Index(Leaves + k); }

    // Built at the first search: in most groups no line gets that far.
    void BuildTree() {
        Leaves = 1;
        while (Leaves < Size())
            Leaves *= 2;
        constexpr double Infinity = std::numeric_limits<double>::infinity();
        Min.assign(2 * Index(Leaves), Infinity);
        Max.assign(2 * Index(Leaves), -Infinity);
        for (int k = 0; k < Size(); ++k)
            Min[Leaf(k)] = Max[Leaf(k)] = Values[Index(k)];
        for (std::size_t node = Index(Leaves) - 1; node >= 1; --node) {
            Min[node] = std::min(Min[2 * node], Min[2 * node + 1]);
            Max[node] = std::max(Max[2 * node], Max[2 * node + 1]);
        }
    }

    int Search(std::size_t node, int nodeFrom, int nodeTo, int from, int to, double value,
               double bound) const {
        if (nodeTo <= from || to <= nodeFrom ||
            (!SpreadExceeds(value, Min[node], bound) && !SpreadExceeds(value, Max[node], bound)))
            return -1;
        if (nodeTo - nodeFrom == 1)
            return nodeFrom;
        const int middle = (nodeFrom + nodeTo) / 2;
        const int left = Search(2 * node, nodeFrom, middle, from, to, value, bound);
        return left >= 0 ? left : Search(2 * node + 1, middle, nodeTo, from, to, value, bound);
    }

    std::vector<int> Lines;
    std::vector<double> Values;
    bool Searchable = true;
    int Leaves = 0;
    double LargestSpread = 0;
    std::vector<double> Min, Max;
    std::vector<double> SuffixMin, SuffixMax;
    std::vector<int> NextZero;
};

struct TSpreadPair {
    std::string_view FirstName, SecondName;
    std::string_view FirstText, SecondText;
    double Spread;
};

// Shows each new largest spread and repaints. Where a state must stand a
// while to be seen, one that comes sooner after the last shown waits, and
// only the latest waiting one is shown: once its time has come, or at the end.
template <class TShow> class TSpreadShower {
public:
    TSpreadShower(IRunDisplay& display, IClock& clock, TShow show)
        : Display(display), Clock(clock), Show(show),
          Standing(display.ShortestVisibleNanoseconds()),
          LastShown(Standing > 0 ? clock.MonotonicNanoseconds() : 0) {}

    void Offer(const TSpreadPair& pair) {
        Waiting = pair;
        if (Standing == 0 || Clock.MonotonicNanoseconds() - LastShown >= Standing)
            ShowWaiting();
    }

    void ShowWaiting() {
        if (!Waiting)
            return;
        Show(*Waiting);
        Display.Repaint();
        Waiting.reset();
        if (Standing > 0)
            LastShown = Clock.MonotonicNanoseconds();
    }

private:
    IRunDisplay& Display;
    IClock& Clock;
    TShow Show;
    const std::int64_t Standing;
    std::int64_t LastShown;
    std::optional<TSpreadPair> Waiting;
};

// Walks the pairs of lines (i < j, both ascending) whose names give the same
// key and shows every spread above the largest so far; a pair whose spread is
// undefined raises, after what was found before it has been shown. A line
// whose name gives no key takes part in no pair. Groups of searchable values
// skip the pairs that cannot set a new largest spread; others are walked pair
// by pair.
template <class TGroupKey, class TShow>
void ShowLargestSpread(const TReportLines& report, const IUserLocale& locale, IRunDisplay& display,
                       IClock& clock, TGroupKey groupKey, TShow show) {
    const int count = report.Count();
    if (count < 2)
        return;
    struct TMember {
        int Group = -1, Index = 0;
    };
    std::vector<TMember> members(static_cast<std::size_t>(count));
    std::vector<TSpreadGroup> groups;
    std::unordered_map<std::string_view, int> groupNumbers;
    for (int i = 0; i < count; ++i) {
        const std::string& line = report.Get(i);
        const std::optional<std::string_view> key = groupKey(NameField(line));
        if (!key)
            continue;
        const auto [found, added] =
            groupNumbers.try_emplace(*key, static_cast<int>(groupNumbers.size()));
        if (added)
            groups.emplace_back();
        TSpreadGroup& group = groups[static_cast<std::size_t>(found->second)];
        members[static_cast<std::size_t>(i)] = {found->second, group.Size()};
        group.Add(i, ReadSpreadValue(locale, SpreadText(line)));
    }
    for (TSpreadGroup& group : groups)
        if (group.IsSearchable())
            group.Prepare();

    TSpreadShower<TShow> shower(display, clock, show);
    double maximum = 0;
    const auto offer = [&](const TSpreadGroup& group, int first, int second) {
        const std::string& firstLine = report.Get(group.Line(first));
        const std::string& secondLine = report.Get(group.Line(second));
        maximum = SpreadPercent(group.Value(first), group.Value(second));
        shower.Offer(TSpreadPair{NameField(firstLine), NameField(secondLine), SpreadText(firstLine),
                                 SpreadText(secondLine), maximum});
    };
    try {
        for (const TMember& member : members) {
            if (member.Group < 0)
                continue;
            TSpreadGroup& group = groups[static_cast<std::size_t>(member.Group)];
            const int first = member.Index;
            const double value = group.Value(first);
            if (!group.IsSearchable()) {
                for (int second = first + 1; second < group.Size(); ++second)
                    if (SpreadPercent(value, group.Value(second)) > maximum)
                        offer(group, first, second);
                continue;
            }
            // A 0 meets the next 0 in an undefined spread; the pairs before count.
            const int end = value == 0 ? group.NextZeroAfter(first) : group.Size();
            if (maximum < group.Largest())
                for (int second = group.FirstExceeding(first + 1, end, value, maximum);
                     second < end; second = group.FirstExceeding(second + 1, end, value, maximum))
                    offer(group, first, second);
            if (end < group.Size())
                SpreadPercent(value, group.Value(end)); // raises: both are 0
        }
    } catch (...) {
        shower.ShowWaiting();
        throw;
    }
    shower.ShowWaiting();
}

bool EndsInCopyLetter(std::string_view name) {
    return !name.empty() && name.back() >= 'a' && name.back() <= 'd';
}

} // namespace

// Every value is read once; the order is then the one the exchange sort of
// adjacent lines stops in, and a value that does not read stops the sort
// where that sort's first pass would meet it.
void TSingleRuns::SortReport() {
    const int count = Report.Count();
    if (count < 2)
        return;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string_view field = ValueField(Report.Get(i));
        const std::optional<double> value = ReadNumber(Locale, field);
        if (!value) {
            ExchangePass(Report, values);
            RaiseNotAFloat(field);
        }
        values.push_back(*value);
    }
    if (!std::is_sorted(values.begin(), values.end()))
        Report.Reorder(ExchangeSortOrder(values));
}

bool TSingleRuns::EveryLineHasAFigure() const {
    for (int i = 0; i < Report.Count(); ++i)
        if (!ReadNumber(Locale, ValueField(Report.Get(i))))
            return false;
    return true;
}

void TSingleRuns::ShowMaxSpread() {
    ShowLargestSpread(
        Report, Locale, Display, Clock,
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

void TSingleRuns::ShowAlignmentSpread() {
    ShowLargestSpread(
        Report, Locale, Display, Clock,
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
