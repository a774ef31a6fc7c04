#include "judge/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

// Above this many pairs the exact count of arrangements is dearer than the
// normal approximation is wrong.
constexpr std::uint64_t ExactPairLimit = 2500;

// How many arrangements of n1 + n2 distinct values give the first sample each
// U from 0 to n1 n2, by the recurrence on the largest value.
std::vector<double> CountsOfU(std::size_t n1, std::size_t n2) {
    // counts[j][u] for samples of i and j, built up row by row in i.
    std::vector<std::vector<double>> counts(n2 + 1, std::vector<double>(n1 * n2 + 1, 0));
    for (auto& row : counts)
        row[0] = 1;
    for (std::size_t i = 1; i <= n1; ++i) {
        std::vector<std::vector<double>> next(n2 + 1, std::vector<double>(n1 * n2 + 1, 0));
        next[0][0] = 1;
        for (std::size_t j = 1; j <= n2; ++j)
            for (std::size_t u = 0; u <= i * j; ++u) {
                // The largest value is the first sample's (it beats all j) or the second's.
                const double largestFirst = u >= j ? counts[j][u - j] : 0;
                next[j][u] = largestFirst + next[j - 1][u];
            }
        counts = std::move(next);
    }
    return counts[n2];
}

double ExactTwoSidedP(double u, std::size_t n1, std::size_t n2) {
    const std::vector<double> counts = CountsOfU(n1, n2);
    double total = 0, atOrBelow = 0, atOrAbove = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        total += counts[k];
        if (static_cast<double>(k) <= u)
            atOrBelow += counts[k];
        if (static_cast<double>(k) >= u)
            atOrAbove += counts[k];
    }
    return std::min(1.0, 2 * std::min(atOrBelow, atOrAbove) / total);
}

// The exact two-sided p-value of twice U given the tie groups: each
// arrangement of the pooled values between the samples equally likely, the
// first sample taking k of a group of t in C(t, k) ways. Counted group by
// group over how many of the first sample lie below and twice the U so far.
double ExactTiedTwoSidedP(std::uint64_t twiceU, std::uint64_t n1, std::uint64_t n2,
                          const std::vector<std::uint64_t>& groups) {
    const std::size_t firstSize = static_cast<std::size_t>(n1);
    const std::size_t highest = static_cast<std::size_t>(2 * n1 * n2);
    const std::size_t width = highest + 1;
    // ways[m * width + v]: arrangements with m of the first sample so far and 2U = v.
    std::vector<double> ways((firstSize + 1) * width, 0), next(ways.size());
    ways[0] = 1;
    std::size_t pooledBelow = 0;
    for (const std::uint64_t group : groups) {
        const auto tied = static_cast<std::size_t>(group);
        std::fill(next.begin(), next.end(), 0);
        // Of m values of the first sample, each beats at most the second's
        // values so far: no twice-U above 2 m (pooledBelow - m) is reached.
        for (std::size_t m = 0; m <= std::min(firstSize, pooledBelow); ++m)
            for (std::size_t v = 0; v <= std::min(highest, 2 * m * (pooledBelow - m)); ++v) {
                const double count = ways[m * width + v];
                if (count == 0)
                    continue;
                double choose = 1; // C(tied, k)
                for (std::size_t k = 0; k <= tied && m + k <= firstSize; ++k) {
                    // Each of the k beats the second sample's values below and
                    // half of the group's other values.
                    const std::size_t added = k * (2 * (pooledBelow - m) + tied - k);
                    if (v + added < width)
                        next[(m + k) * width + v + added] += count * choose;
                    choose = choose * static_cast<double>(tied - k) / static_cast<double>(k + 1);
                }
            }
        std::swap(ways, next);
        pooledBelow += tied;
    }
    double total = 0, atOrBelow = 0, atOrAbove = 0;
    for (std::size_t v = 0; v < width; ++v) {
        const double count = ways[firstSize * width + v];
        total += count;
        if (v <= twiceU)
            atOrBelow += count;
        if (v >= twiceU)
            atOrAbove += count;
    }
    return std::min(1.0, 2 * std::min(atOrBelow, atOrAbove) / total);
}

// Whether the exact count over tie groups is cheap enough: its steps grow
// with the groups, the first sample's size and the values twice U can take.
bool ExactWithTiesAffordable(std::uint64_t n1, std::uint64_t n2, std::size_t groups) {
    // About a millisecond on the processors tried: twenty runs against twenty.
    constexpr double StepLimit = 3e5;
    return static_cast<double>(groups) * static_cast<double>(n1 + 1) *
               static_cast<double>(2 * n1 * n2 + 1) <=
           StepLimit;
}

double NormalTwoSidedP(double u, std::uint64_t n1, std::uint64_t n2, double tieTerm) {
    const double n = static_cast<double>(n1 + n2);
    const double pairs = static_cast<double>(n1) * static_cast<double>(n2);
    const double mean = pairs / 2;
    const double variance = pairs / 12 * ((n + 1) - tieTerm / (n * (n - 1)));
    if (variance <= 0)
        return 1; // every value the same
    const double distance = std::max(0.0, std::abs(u - mean) - 0.5);
    return std::min(1.0, std::erfc(distance / std::sqrt(variance) / std::sqrt(2.0)));
}

// The smallest k such that the interval between the k-th smallest and the
// k-th largest of the n1 n2 pairwise ratios holds the true ratio with at
// least `confidence`: one more than the largest U with P(U <= u) at most
// half the rest. 0 where even the extremes do not reach it.
std::uint64_t IntervalRank(std::uint64_t n1, std::uint64_t n2, double confidence) {
    const double tail = (1 - confidence) / 2;
    const std::uint64_t pairs = n1 * n2;
    if (pairs <= ExactPairLimit) {
        const std::vector<double> counts =
            CountsOfU(static_cast<std::size_t>(n1), static_cast<std::size_t>(n2));
        double total = 0;
        for (double count : counts)
            total += count;
        double below = 0;
        std::size_t rank = 0;
        while (rank < counts.size() && (below + counts[rank]) / total <= tail)
            below += counts[rank++];
        return rank;
    }
    const double mean = static_cast<double>(pairs) / 2;
    const double spread =
        std::sqrt(static_cast<double>(pairs) * static_cast<double>(n1 + n2 + 1) / 12);
    return static_cast<std::uint64_t>(
        std::max(0.0, std::floor(mean - NormalQuantile(1 - tail) * spread)));
}

} // namespace

std::uint64_t SampleSize(const TCountedSample& sample) {
    std::uint64_t size = 0;
    for (const auto& [value, count] : sample)
        size += count;
    return size;
}

TCountedSample EachOnce(const std::vector<double>& values) {
    TCountedSample sample;
    sample.reserve(values.size());
    for (double value : values)
        sample.emplace_back(value, 1);
    return sample;
}

namespace {

// Every ratio of a value of the first sample to a positive value of the
// second, each as often as the product of their counts, without writing them
// all down: hundreds of distinct milliseconds in each of two columns make
// hundreds of thousands. The values are times, never negative, so a ratio
// grows with the first value and falls as the second grows.
class TRatios {
public:
    TRatios(TCountedSample first, const TCountedSample& second) : First(std::move(first)) {
        std::sort(First.begin(), First.end());
        for (const auto& value : second)
            if (value.first > 0)
                Second.push_back(value);
        std::sort(Second.begin(), Second.end());
        CountsFrom.assign(Second.size() + 1, 0);
        for (std::size_t j = Second.size(); j-- > 0;)
            CountsFrom[j] = CountsFrom[j + 1] + Second[j].second;
    }

    std::uint64_t Size() const { return Second.empty() ? 0 : SampleSize(First) * CountsFrom[0]; }

    // The k-th smallest ratio, from 0: found by halving a range of ratios
    // that holds it until few distinct pairs lie in it, then among those.
    double OrderStatistic(std::uint64_t k) const {
        double low = First.front().first / Second.back().first;
        double high = First.back().first / Second.front().first;
        TCount belowLow = AtOrBelow(low);
        if (belowLow.Weighted > k)
            return low;
        TCount belowHigh = AtOrBelow(high);
        constexpr std::uint64_t FewPairs = 4096;
        while (belowHigh.Pairs - belowLow.Pairs > FewPairs) {
            const double middle = low + (high - low) / 2;
            if (middle <= low || middle >= high)
                break;
            const TCount belowMiddle = AtOrBelow(middle);
            if (belowMiddle.Weighted > k)
                high = middle, belowHigh = belowMiddle;
            else
                low = middle, belowLow = belowMiddle;
        }
        TCountedSample between;
        std::size_t fromHigh = 0, fromLow = 0;
        for (const auto& [a, firstCount] : First) {
            fromHigh = FirstAtOrBelow(a, high, fromHigh);
            fromLow = FirstAtOrBelow(a, low, fromLow);
            for (std::size_t j = fromHigh; j < fromLow; ++j)
                between.emplace_back(a / Second[j].first, firstCount * Second[j].second);
        }
        std::sort(between.begin(), between.end());
        std::uint64_t passed = belowLow.Weighted;
        for (const auto& [ratio, count] : between) {
            passed += count;
            if (passed > k)
                return ratio;
        }
        return high;
    }

private:
    struct TCount {
        std::uint64_t Weighted = 0; // ratios, each as often as it occurs
        std::uint64_t Pairs = 0;    // pairs of distinct values
    };

    // The first of the second sample's values, from `from` on, whose ratio
    // with `a` is at most `limit`.
    std::size_t FirstAtOrBelow(double a, double limit, std::size_t from) const {
        while (from < Second.size() && a / Second[from].first > limit)
            ++from;
        return from;
    }

    // The ratios at most `limit`; the first values in ascending order move
    // the place in the second sample one way only.
    TCount AtOrBelow(double limit) const {
        TCount count;
        std::size_t from = 0;
        for (const auto& [a, firstCount] : First) {
            from = FirstAtOrBelow(a, limit, from);
            count.Weighted += firstCount * CountsFrom[from];
            count.Pairs += Second.size() - from;
        }
        return count;
    }

    TCountedSample First;
    TCountedSample Second; // its positive values
    // How many values of the second sample lie at each place and above.
    std::vector<std::uint64_t> CountsFrom;
};

} // namespace

TRatioEstimate HodgesLehmannRatio(const std::vector<double>& first,
                                  const std::vector<double>& second, double confidence) {
    return HodgesLehmannRatio(EachOnce(first), EachOnce(second), confidence);
}

TRatioEstimate HodgesLehmannRatio(const TCountedSample& first, const TCountedSample& second,
                                  double confidence) {
    const TRatios ratios(first, second);
    const std::uint64_t pairs = ratios.Size();
    if (pairs == 0)
        return {};
    const std::uint64_t middle = pairs / 2;
    const double upper = ratios.OrderStatistic(middle);
    TRatioEstimate estimate{
        pairs % 2 == 1 ? upper : (ratios.OrderStatistic(middle - 1) + upper) / 2, std::nullopt};
    const std::uint64_t n1 = SampleSize(first), n2 = SampleSize(second);
    const std::uint64_t rank = pairs == n1 * n2 ? IntervalRank(n1, n2, confidence) : 0;
    if (rank == 0)
        return estimate;
    estimate.Interval.emplace(ratios.OrderStatistic(rank - 1), ratios.OrderStatistic(pairs - rank));
    return estimate;
}

std::vector<bool> BenjaminiHochberg(const std::vector<double>& pValues, double q) {
    std::vector<std::size_t> order(pValues.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pValues[a] < pValues[b]; });
    const double tests = static_cast<double>(pValues.size());
    std::size_t found = 0;
    for (std::size_t rank = 1; rank <= order.size(); ++rank)
        if (pValues[order[rank - 1]] <= static_cast<double>(rank) * q / tests)
            found = rank;
    std::vector<bool> effects(pValues.size(), false);
    for (std::size_t rank = 0; rank < found; ++rank)
        effects[order[rank]] = true;
    return effects;
}

double SmallestTwoSidedP(std::size_t n1, std::size_t n2) {
    if (n1 == 0 || n2 == 0)
        return 1;
    double arrangements = 1; // C(n1 + n2, n1), built up exactly while it fits
    // Beyond this 2 / C is below any p-value a double holds: large samples,
    // whose count of lines would make the loop long, stop there.
    constexpr double Beyond = 1e300;
    for (std::size_t k = 1; k <= n1 && arrangements < Beyond; ++k)
        arrangements = arrangements * static_cast<double>(n2 + k) / static_cast<double>(k);
    return arrangements < Beyond ? std::min(1.0, 2 / arrangements) : 0;
}

TRankTest MannWhitneyU(const std::vector<double>& first, const std::vector<double>& second) {
    return MannWhitneyU(EachOnce(first), EachOnce(second));
}

TRankTest MannWhitneyU(const TCountedSample& first, const TCountedSample& second) {
    const std::uint64_t n1 = SampleSize(first), n2 = SampleSize(second);
    if (n1 == 0 || n2 == 0)
        return {};

    struct TPooled {
        double Value;
        std::uint64_t Count;
        bool First;
    };
    std::vector<TPooled> pooled;
    for (const auto& [value, count] : first)
        pooled.push_back({value, count, true});
    for (const auto& [value, count] : second)
        pooled.push_back({value, count, false});
    std::sort(pooled.begin(), pooled.end(),
              [](const TPooled& a, const TPooled& b) { return a.Value < b.Value; });

    double rankSumFirst = 0, tieTerm = 0;
    std::uint64_t ranked = 0;
    std::vector<std::uint64_t> groups; // how many values tie at each value, in ascending order
    for (std::size_t start = 0; start < pooled.size();) {
        std::size_t end = start;
        std::uint64_t tied = 0;
        while (end < pooled.size() && pooled[end].Value == pooled[start].Value)
            tied += pooled[end++].Count;
        groups.push_back(tied);
        const double meanRank =
            (static_cast<double>(ranked + 1) + static_cast<double>(ranked + tied)) / 2;
        for (std::size_t k = start; k < end; ++k)
            if (pooled[k].First)
                rankSumFirst += static_cast<double>(pooled[k].Count) * meanRank;
        const double t = static_cast<double>(tied);
        tieTerm += t * t * t - t;
        ranked += tied;
        start = end;
    }

    TRankTest test;
    const double firstSize = static_cast<double>(n1);
    const double pairs = firstSize * static_cast<double>(n2);
    test.U = rankSumFirst - firstSize * (firstSize + 1) / 2;
    test.EffectSize = 2 * test.U / pairs - 1;
    const bool ties = tieTerm != 0;
    test.Exact =
        n1 * n2 <= ExactPairLimit && (!ties || ExactWithTiesAffordable(n1, n2, groups.size()));
    if (!test.Exact)
        test.PValue = NormalTwoSidedP(test.U, n1, n2, tieTerm);
    else if (ties)
        test.PValue = ExactTiedTwoSidedP(static_cast<std::uint64_t>(std::llround(2 * test.U)), n1,
                                         n2, groups);
    else
        test.PValue =
            ExactTwoSidedP(test.U, static_cast<std::size_t>(n1), static_cast<std::size_t>(n2));
    // No arrangement of these counts gives less, whatever the approximation says.
    test.PValue = std::max(
        test.PValue, SmallestTwoSidedP(static_cast<std::size_t>(n1), static_cast<std::size_t>(n2)));
    return test;
}

double NormalQuantile(double probability) {
    // By halving: erfc falls steadily, and the quantile is read rarely.
    double low = -40, high = 40;
    for (int step = 0; step < 100; ++step) {
        const double middle = (low + high) / 2;
        (std::erfc(-middle / std::sqrt(2.0)) / 2 < probability ? low : high) = middle;
    }
    return (low + high) / 2;
}

double StudentT975(int degrees) {
    constexpr double Table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
    constexpr int Tabled = static_cast<int>(std::size(Table));
    if (degrees <= Tabled)
        return Table[std::max(degrees, 1) - 1];
    // Beyond the table the normal quantile with the first term of its expansion.
    constexpr double Normal = 1.959964;
    const double nu = static_cast<double>(degrees);
    return Normal + (Normal * Normal * Normal + Normal) / (4 * nu);
}

TMedianEstimate MedianWithInterval(std::vector<double> values, double confidence) {
    TMedianEstimate estimate{Median(values), std::nullopt};
    const std::size_t n = values.size();
    if (n == 0)
        return estimate;
    std::sort(values.begin(), values.end());
    const double allowed = (1 - confidence) / 2;
    // tail: P(B <= k - 1) for B ~ Bin(n, 1/2), grown one k at a time.
    double term = std::pow(0.5, static_cast<double>(n)), tail = 0;
    std::size_t k = 0;
    while (k < n / 2 && tail + term <= allowed) {
        tail += term;
        term = term * static_cast<double>(n - k) / static_cast<double>(k + 1);
        ++k;
    }
    if (k > 0)
        estimate.Interval.emplace(values[k - 1], values[n - k]);
    return estimate;
}
