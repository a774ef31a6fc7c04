#pragma once
#include <vector>

// The median: the middle value, or the mean of the middle two for an even
// count. An empty sample has none: 0.
double Median(std::vector<double> values);
