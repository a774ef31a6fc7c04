#pragma once
#include "tests/support/CpuidAnswers.h"
#include "tests/support/RecordedCpu.h"

#include <cstdint>
#include <string_view>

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
