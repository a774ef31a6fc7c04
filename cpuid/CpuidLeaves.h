#pragma once
#include "cpuid/TarnwickCPUID.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The CPUID leaves the program asks for.
constexpr std::uint32_t VendorLeaf = 0;
constexpr std::uint32_t StandardFeatureLeaf = 1;
constexpr std::uint32_t CacheDescriptorLeaf = 2;
constexpr std::uint32_t CacheParametersLeaf = 4;
constexpr std::uint32_t MaxExtendedLeafQuery = 0x80000000;
constexpr std::uint32_t ExtendedFeatureLeaf = 0x80000001;
constexpr std::uint32_t FirstBrandLeaf = 0x80000002;
constexpr std::uint32_t LastBrandLeaf = 0x80000004;
constexpr std::uint32_t ExtendedL1CacheLeaf = 0x80000005;
constexpr std::uint32_t ExtendedL2CacheLeaf = 0x80000006;
constexpr std::uint32_t PowerManagementLeaf = 0x80000007;
constexpr std::uint32_t AddressSizesLeaf = 0x80000008;

// `count` bits of `value` from bit `low` up.
constexpr std::uint32_t RegisterBits(std::uint32_t value, unsigned low, unsigned count) {
    return (value >> low) & ((1u << count) - 1u);
}

// The bytes of `registers` in order, each low byte first: text as CPUID packs it.
inline std::string RegisterBytes(std::initializer_list<std::uint32_t> registers) {
    std::string bytes;
    for (const std::uint32_t value : registers)
        for (unsigned low = 0; low < 32; low += 8)
            bytes += static_cast<char>(RegisterBits(value, low, 8));
    return bytes;
}

// The 12 bytes of the vendor identification string that leaf 0 answers.
inline std::string VendorIdBytes(const TCpuidResult& leaf0) {
    return RegisterBytes({leaf0.Ebx, leaf0.Edx, leaf0.Ecx});
}
