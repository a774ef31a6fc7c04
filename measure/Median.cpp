/*
 * Finds the median by partly ordering its own copy of the values, so the caller's order is kept.
 */
#include "measure/Median.h"

#include <algorithm>
#include <cstddef>

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    // Everything before the middle is now no larger than it: 4, 1, 3, 2 gives 2 and 3, so 2.5.
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}
