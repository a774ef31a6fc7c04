#pragma once
#include <string>
#include <string_view>

// `value` with `decimals` digits after the separator, without group
// separators: "1234.50"; whole at any size, the largest double's 309 digits too.
std::string FixedText(double value, int decimals, std::string_view decimalSeparator = ".");
