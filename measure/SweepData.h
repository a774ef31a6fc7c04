#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The data sets of a data sweep: the benchmark's count of values, in which a
// step's first value (of the pair d[i], d[i+1]) is the larger in a chosen
// share of the steps, so that a branching routine meets data as predictable
// as it likes or as little.
enum class TSweepDataKind {
    sdShare,   // the share of steps at random places; 0 ascending, 1 descending
    sdEqual,   // every value the same
    sdPeriodic // the first value the larger in a pattern that repeats every SweepPeriod steps
};

constexpr int SweepPeriod = 16;

struct TSweepDataSet {
    TSweepDataKind Kind = TSweepDataKind::sdShare;
    double Share = 0; // of steps whose first value is the larger; half for the periodic set
    std::string Name; // "0%", "25%", "equal", "period 16"
};

// 0% (ascending), 1, 5, 10, 25, 50 and 100% (descending), all values equal,
// and the pattern of period 16.
const std::vector<TSweepDataSet>& SweepDataSets();

using TSweepRandom = std::mt19937;

// `count` values of the set, drawn with `random`: every step moves by 1 up
// to a step's share of the value range, up or down as the set says, from a
// start that keeps every value within 0 .. 2147483646. A share set has
// exactly round(share x steps) first-larger steps, at places drawn at random;
// the periodic set's pattern, drawn at random, has half of its steps so.
std::vector<std::int32_t> SweepData(const TSweepDataSet& set, int count, TSweepRandom& random);

// The share of steps of `data` whose first value is the larger; 0 without a step.
double FirstLargerShare(const std::vector<std::int32_t>& data);
