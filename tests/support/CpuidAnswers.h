#pragma once
#include "cpuid/TarnwickCPUID.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Four characters of `text` from `offset`, as CPUID packs them into a
// register: the first in the low byte; zeros past the end of the text.
inline std::uint32_t PackedChars(std::string_view text, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t byte = 0; byte < 4 && offset + byte < text.size(); ++byte)
        value |= std::uint32_t(static_cast<unsigned char>(text[offset + byte])) << (8 * byte);
    return value;
}

// The registers of leaf 0 (and of 0x80000000 on processors that repeat the
// vendor there): the highest leaf, and the identification string in EBX, EDX,
// ECX.
inline TCpuidResult VendorAnswer(std::uint32_t highestLeaf, std::string_view vendorId) {
    return {highestLeaf, PackedChars(vendorId, 0), PackedChars(vendorId, 8),
            PackedChars(vendorId, 4)};
}
