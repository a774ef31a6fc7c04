#pragma once
#include "cpuid/RecordedCpu.h"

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

// Leaf 0: the highest standard leaf and the vendor string in EBX, EDX, ECX.
inline TCpuidResult VendorLeaf(std::uint32_t highestLeaf, std::string_view vendorId) {
    return {highestLeaf, PackedChars(vendorId, 0), PackedChars(vendorId, 8),
            PackedChars(vendorId, 4)};
}

// Leaves 0x80000002 to 0x80000004 with `brand` (at most 48 bytes) and
// 0x80000000 naming 0x80000004 as the highest extended leaf.
inline void RecordBrand(TRecordedCpu& cpu, std::string_view brand) {
    cpu.Record(0x80000000, {{0x80000004, 0, 0, 0}});
    for (std::uint32_t part = 0; part < 3; ++part) {
        const std::size_t offset = 16 * part;
        cpu.Record(0x80000002 + part,
                   {{PackedChars(brand, offset), PackedChars(brand, offset + 4),
                     PackedChars(brand, offset + 8), PackedChars(brand, offset + 12)}});
    }
}

constexpr std::uint32_t MultiThreadFlag = 1u << 28;

// Leaf 1 EBX with the logical processors per package in bits 16-23.
constexpr std::uint32_t LogicalPerPackage(std::uint32_t count) {
    return count << 16;
}
