#pragma once
#include <algorithm>
#include <cstdint>

// Routines that get the maximum wrong in known places.

inline std::int32_t __attribute__((regparm(2))) ReturnsTheSmaller(std::int32_t a, std::int32_t b) {
    return std::min(a, b);
}

// Decides by the sign of B - A taken modulo 2^32, which is wrong wherever
// the difference does not fit in 32 bits.
inline std::int32_t __attribute__((regparm(2)))
DecidesByWrappedDifference(std::int32_t a, std::int32_t b) {
    const auto difference =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
    return difference > 0 ? b : a;
}

inline std::int32_t __attribute__((regparm(2)))
WrongWhenBothNegative(std::int32_t a, std::int32_t b) {
    return a < 0 && b < 0 ? std::min(a, b) : std::max(a, b);
}
