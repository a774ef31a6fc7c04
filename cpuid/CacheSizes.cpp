#include "cpuid/CpuidDetails.h"
#include "cpuid/TarnwickCPUID.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t DescriptorBytesPerResult = 16;
constexpr std::size_t FirstDescriptorByte = 1; // byte 0 is the repeat count

// One early AMD model reports a wrong level-2 size in leaf 0x80000006.
constexpr std::uint32_t AmdSignatureWithWrongL2 = 0x630;
constexpr std::uint32_t SignatureLow12Bits = 0xFFF;
constexpr std::uint16_t AmdWrongL2ActualKB = 64;

enum class TCacheField : std::uint8_t { L1Instr, L1Data, L2, L3, L1InstrAndData };

// When a descriptor applies, beyond its value.
enum class TDescriptorCondition : std::uint8_t {
    Always,
    L2AlreadyKnown, // 0x40 "no level-3 cache" means something only beside a level-2 one
    NotCyrixOrNatSemi,
    OnlyCyrixOrNatSemi,
};

struct TCacheDescriptor {
    std::uint8_t Code;
    TCacheField Field;
    std::uint16_t SizeKB;
    TDescriptorCondition Condition;
};

using enum TCacheField;
using enum TDescriptorCondition;

constexpr std::array<TCacheDescriptor, 40> CacheDescriptors{{
    {0x06, L1Instr, 8, Always},
    {0x08, L1Instr, 16, Always},
    {0x0A, L1Data, 8, Always},
    {0x0C, L1Data, 16, Always},
    {0x22, L3, 512, Always},
    {0x23, L3, 1024, Always},
    {0x25, L3, 2048, Always},
    {0x29, L3, 4096, Always},
    {0x2C, L1Data, 32, Always},
    {0x30, L1Instr, 32, Always},
    {0x39, L2, 128, Always},
    {0x3B, L2, 128, Always},
    {0x3C, L2, 256, Always},
    {0x40, L3, 0, L2AlreadyKnown},
    {0x41, L2, 128, Always},
    {0x42, L2, 256, Always},
    {0x43, L2, 512, Always},
    {0x44, L2, 1024, Always},
    {0x45, L2, 2048, Always},
    {0x60, L1Data, 16, Always},
    {0x66, L1Data, 8, Always},
    {0x67, L1Data, 16, Always},
    {0x68, L1Data, 32, Always},
    {0x70, L1Instr, 12, NotCyrixOrNatSemi}, // trace cache: thousands of micro-operations
    {0x71, L1Instr, 16, Always},
    {0x72, L1Instr, 32, Always},
    {0x78, L2, 1024, Always},
    {0x79, L2, 128, Always},
    {0x7A, L2, 256, Always},
    {0x7B, L2, 512, Always},
    {0x7C, L2, 1024, Always},
    {0x7D, L2, 2048, Always},
    {0x7F, L2, 512, Always},
    {0x80, L1InstrAndData, 8, OnlyCyrixOrNatSemi},
    {0x82, L2, 256, Always},
    {0x83, L2, 512, Always},
    {0x84, L2, 1024, Always},
    {0x85, L2, 2048, Always},
    {0x86, L2, 512, Always},
    {0x87, L2, 1024, Always},
}};

// The lookup below searches by code.
static_assert(std::is_sorted(CacheDescriptors.begin(), CacheDescriptors.end(),
                             [](const TCacheDescriptor& a, const TCacheDescriptor& b) {
                                 return a.Code < b.Code;
                             }));

bool IsCyrixOrNatSemi() {
    return CpuIdentity.Vendor == pvCyrix || CpuIdentity.Vendor == pvNatSemi;
}

bool ConditionHolds(TDescriptorCondition condition) {
    switch (condition) {
    case Always:
        return true;
    case L2AlreadyKnown:
        return CpuIdentity.L2CacheKB != 0;
    case NotCyrixOrNatSemi:
        return !IsCyrixOrNatSemi();
    case OnlyCyrixOrNatSemi:
        return IsCyrixOrNatSemi();
    }
    return false;
}

void ApplyDescriptor(std::uint8_t code) {
    const auto found = std::lower_bound(
        CacheDescriptors.begin(), CacheDescriptors.end(), code,
        [](const TCacheDescriptor& entry, std::uint8_t c) { return entry.Code < c; });
    if (found == CacheDescriptors.end() || found->Code != code || !ConditionHolds(found->Condition))
        return;
    switch (found->Field) {
    case L1Instr:
        CpuIdentity.L1InstrCacheKB = found->SizeKB;
        break;
    case L1Data:
        CpuIdentity.L1DataCacheKB = found->SizeKB;
        break;
    case L2:
        CpuIdentity.L2CacheKB = found->SizeKB;
        break;
    case L3:
        CpuIdentity.L3CacheKB = found->SizeKB;
        break;
    case L1InstrAndData:
        CpuIdentity.L1InstrCacheKB = found->SizeKB;
        CpuIdentity.L1DataCacheKB = found->SizeKB;
        break;
    }
}

std::array<std::uint8_t, DescriptorBytesPerResult> DescriptorBytes(const TCpuidResult& result) {
    std::array<std::uint8_t, DescriptorBytesPerResult> bytes{};
    const std::array<std::uint32_t, 4> registers{result.Eax, result.Ebx, result.Ecx, result.Edx};
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] =
            static_cast<std::uint8_t>(RegisterBits(registers[index / 4], 8 * (index % 4), 8));
    return bytes;
}

} // namespace

void DecodeCacheDescriptors() {
    auto bytes = DescriptorBytes(ExecuteCpuid(CacheDescriptorLeaf));
    const unsigned passes = bytes[0];
    for (unsigned pass = 1; pass <= passes; ++pass) {
        // The validity bit of each register is not consulted: every byte is decoded.
        for (std::size_t index = FirstDescriptorByte; index < bytes.size(); ++index)
            ApplyDescriptor(bytes[index]);
        if (pass < passes)
            bytes = DescriptorBytes(ExecuteCpuid(CacheDescriptorLeaf));
    }
}

void ReadExtendedCacheSizes() {
    const TCpuidResult level1 = ExecuteCpuid(ExtendedL1CacheLeaf);
    // These two vendors' level-1 sizes come from the descriptors of leaf 2.
    if (CpuIdentity.Vendor != pvCyrix && CpuIdentity.Vendor != pvIntel) {
        CpuIdentity.L1InstrCacheKB = static_cast<std::uint16_t>(RegisterBits(level1.Edx, 24, 8));
        CpuIdentity.L1DataCacheKB = static_cast<std::uint16_t>(RegisterBits(level1.Ecx, 24, 8));
    }

    const TCpuidResult level2 = ExecuteCpuid(ExtendedL2CacheLeaf);
    const TCpuIdentity& identity = CpuIdentity;
    if (identity.Vendor == pvAmd &&
        (identity.Signature & SignatureLow12Bits) == AmdSignatureWithWrongL2) {
        CpuIdentity.L2CacheKB = AmdWrongL2ActualKB;
    } else if (identity.Vendor == pvCentaur && identity.Family == 6 &&
               (identity.Model == 7 || identity.Model == 8)) {
        // These models give the level-2 size in the top byte only.
        CpuIdentity.L2CacheKB = static_cast<std::uint16_t>(RegisterBits(level2.Ecx, 24, 8));
    } else {
        CpuIdentity.L2CacheKB = static_cast<std::uint16_t>(RegisterBits(level2.Ecx, 16, 16));
    }
}
