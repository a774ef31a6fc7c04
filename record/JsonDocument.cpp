/*
 * Maps optional figures and texts to JSON values, with null for what is absent, and prints the
 * finished document.
 */
#include "record/JsonDocument.h"

#include <cmath>
#include <cstdint>

TJson JsonNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return nullptr;
    // Below 2^53 every whole double is exactly an integer.
    constexpr double LargestExactWhole = 9007199254740992.0;
    // The bound also keeps the cast within 64 bits: 600.0 becomes 600, while 0.5 stays a double.
    if (std::trunc(*value) == *value && std::fabs(*value) <= LargestExactWhole)
        return static_cast<std::int64_t>(*value);
    return *value;
}

TJson JsonText(const std::optional<std::string>& text) {
    return text ? TJson(*text) : TJson(nullptr);
}

std::string JsonDocumentText(const TJson& document) {
    return document.dump(4, ' ', false, TJson::error_handler_t::replace) + "\n";
}
