#include "platform/FixedText.h"

#include <algorithm>
#include <charconv>
#include <limits>

std::string FixedText(double value, int decimals, std::string_view decimalSeparator) {
    // Room for the largest double's digits, a sign, the point and the
    // decimals, so that the conversion always fits.
    std::string fixed(static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10 + 3 +
                                               std::max(decimals, 0)),
                      '\0');
    const auto result = std::to_chars(fixed.data(), fixed.data() + fixed.size(), value,
                                      std::chars_format::fixed, decimals);
    fixed.resize(static_cast<std::size_t>(result.ptr - fixed.data()));
    if (const auto point = fixed.find('.'); point != std::string::npos)
        fixed.replace(point, 1, decimalSeparator);
    return fixed;
}
