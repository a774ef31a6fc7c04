#pragma once
#include "measure/Median.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct TRankTest {
    double U = 0;          // Mann-Whitney U of the first sample
    double PValue = 1;     // two-sided
    double EffectSize = 0; // rank-biserial correlation: 2U / (n1 n2) - 1
    bool Exact = false;    // the p-value from the exact distribution of U
};

// The Hodges-Lehmann estimate of how many times the first sample's values
// are the second's: the median of every ratio of one value of each, with its
// distribution-free interval from those ratios' order statistics (the
// Mann-Whitney U's critical values: exact, counted without ties, for up to
// 2500 pairs). Of at least `confidence`; none where the samples are too
// small for one, or empty.
struct TRatioEstimate {
    double Ratio = 1;
    std::optional<std::pair<double, double>> Interval;
};
TRatioEstimate HodgesLehmannRatio(const std::vector<double>& first,
                                  const std::vector<double>& second, double confidence = 0.95);

// A sample given as its values, each with how many times it occurs, as the
// logs count their lines' milliseconds: the tests below take it as the
// sample of every value repeated so often.
using TCountedSample = std::vector<std::pair<double, std::uint64_t>>;
// How many values a counted sample holds.
std::uint64_t SampleSize(const TCountedSample& sample);
// Each value once.
TCountedSample EachOnce(const std::vector<double>& values);
TRatioEstimate HodgesLehmannRatio(const TCountedSample& first, const TCountedSample& second,
                                  double confidence = 0.95);

// Which of several tests of one question find an effect, by the
// Benjamini-Hochberg procedure: with the p-values in ascending order, every
// test up to the last k-th whose p-value is at most k q / m, for m tests and
// a false discovery rate `q`. In the order of `pValues`.
std::vector<bool> BenjaminiHochberg(const std::vector<double>& pValues, double q);

// The smallest two-sided p-value the exact Mann-Whitney test gives samples
// of these sizes, which it gives when they lie wholly apart: 2 / C(n1 + n2, n1).
// 1 when a sample is empty.
double SmallestTwoSidedP(std::size_t n1, std::size_t n2);

// The Mann-Whitney U test of two independent samples; ties take the mean of
// their ranks. Small samples get the exact p-value, with ties the exact one
// given the tie groups (three runs of 600 ms against three of 610 ms: 0.10);
// the others the normal approximation with the tie correction and a
// continuity correction. No p-value lies below SmallestTwoSidedP. A test
// with an empty sample finds nothing: U 0, p-value 1.
TRankTest MannWhitneyU(const std::vector<double>& first, const std::vector<double>& second);
TRankTest MannWhitneyU(const TCountedSample& first, const TCountedSample& second);

// The value below which the standard normal distribution lies with `probability`.
double NormalQuantile(double probability);

// The quantile of Student's t with `degrees` (at least 1) degrees of freedom
// below which 97.5% lie: the half width, in standard errors, of a two-sided
// 95% interval of a mean.
double StudentT975(int degrees);

// The median of a sample with its distribution-free interval of at least
// `confidence`: the order statistics k and n + 1 - k for the largest k whose
// binomial tail (n, 1/2) below k is at most half of what is left out. No
// interval for fewer than 6 values at 95%; the median 0 for none.
struct TMedianEstimate {
    double Median = 0;
    std::optional<std::pair<double, double>> Interval;
};
TMedianEstimate MedianWithInterval(std::vector<double> values, double confidence = 0.95);
