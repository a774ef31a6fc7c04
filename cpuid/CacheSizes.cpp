/*
 * Fills the cache sizes of the global CpuIdentity from two sources. DecodeCacheDescriptors looks
 * up the one-byte codes of leaf 2 in a table, and ReadExtendedCacheSizes takes sizes in KB
 * straight from the extended leaves, with corrections for some processors. Both consult the
 * vendor, so it must be identified first, and the quirks also need the signature. Run second, the
 * extended leaves replace the level-2 size the descriptors gave and, except for Cyrix and Intel,
 * the level-1 sizes.
 */
#include "cpuid/CpuidDetails.h"
#include "cpuid/TarnwickCPUID.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t DescriptorBytesPerResult = 16;
constexpr std::size_t FirstDescriptorByte = 1; // byte 0 is the repeat count

// Processors whose leaf 0x80000006 misreports the level-2 size, by the bits
// of their signature that tell them.
enum class TL2Reading : std::uint8_t {
    KnownSize,  // the size is the table's own
    TopByteOnly // ECX bits 24-31 hold the size, not bits 16-31
};

// A row matches when the vendor agrees and the signature, masked, equals Signature; a bit of
// Signature outside the mask would keep the row from ever matching. SizeKB is read for KnownSize
// only.
struct TL2Quirk {
    TCpuVendor Vendor;
    std::uint32_t SignatureMask;
    std::uint32_t Signature;
    TL2Reading Reading;
    std::uint16_t SizeKB;
};

constexpr TL2Quirk L2Quirks[] = {
    {pvAmd, 0xFFF, 0x630, TL2Reading::KnownSize, 64},
    // Family 6, models 7 and 8.
    {pvCentaur, 0xFF0, 0x670, TL2Reading::TopByteOnly, 0},
    {pvCentaur, 0xFF0, 0x680, TL2Reading::TopByteOnly, 0},
};

// With mask 0xFF0 the stepping is ignored: a Centaur signature of 0x67A becomes 0x670 and matches.
// Null means that ECX can be read in the usual way.
const TL2Quirk* FindL2Quirk(const TCpuIdentity& identity) {
    for (const TL2Quirk& quirk : L2Quirks)
        if (quirk.Vendor == identity.Vendor &&
            (identity.Signature & quirk.SignatureMask) == quirk.Signature)
            return &quirk;
    return nullptr;
}

enum class TCacheField : std::uint8_t { L1Instr, L1Data, L2, L3, L1InstrAndData };

// When a descriptor applies, beyond its value.
enum class TDescriptorCondition : std::uint8_t {
    Always,
    L2AlreadyKnown, // 0x40 "no level-3 cache" means something only beside a level-2 one
    NotCyrixOrNatSemi,
    OnlyCyrixOrNatSemi,
};

// One meaning of a descriptor byte: which size it sets, in KB, and when it counts.
struct TCacheDescriptor {
    std::uint8_t Code;
    TCacheField Field;
    std::uint16_t SizeKB;
    TDescriptorCondition Condition;
};

using enum TCacheField;
using enum TDescriptorCondition;

// Keep the rows in ascending order of code and the count in step with them: too few rows leave
// zeroed ones at the end, which fail the check below. A repeated code would pass that check, but
// the lookup would find only its first row.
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
    // Looks at what earlier bytes have set, so the outcome depends on the order of the
    // descriptors: a 0x40 ahead of the level-2 byte is passed over.
    case L2AlreadyKnown:
        return CpuIdentity.L2CacheKB != 0;
    case NotCyrixOrNatSemi:
        return !IsCyrixOrNatSemi();
    case OnlyCyrixOrNatSemi:
        return IsCyrixOrNatSemi();
    }
    // Reached only by a value that is none of the enumerators; the descriptor is then ignored.
    return false;
}

void ApplyDescriptor(std::uint8_t code) {
    const auto found = std::lower_bound(
        CacheDescriptors.begin(), CacheDescriptors.end(), code,
        [](const TCacheDescriptor& entry, std::uint8_t c) { return entry.Code < c; });
    // lower_bound gives the first code not below the one sought, so the match must still be
    // tested: 0x7E stops at the row for 0x7F and is ignored, and codes above 0x87 reach the end.
    if (found == CacheDescriptors.end() || found->Code != code || !ConditionHolds(found->Condition))
        return;
    // The size is assigned, not added, so of two descriptors for the same cache the later one
    // stands.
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

// Puts the registers in the order EAX, EBX, ECX, EDX, low byte first, so that the low byte of EAX
// lands at index 0. An EDX of 0x0000007A puts 0x7A at index 12, which stands for 256 KB of level
// 2.
std::string DescriptorBytes(const TCpuidResult& result) {
    return RegisterBytes({result.Eax, result.Ebx, result.Ecx, result.Edx});
}

} // namespace

void DecodeCacheDescriptors() {
    auto bytes = DescriptorBytes(ExecuteCpuid(CacheDescriptorLeaf));
    // The first answer alone sets the number of passes; zero decodes nothing. The cast keeps a
    // count above 127 from turning negative where char is signed.
    const unsigned passes = static_cast<unsigned char>(bytes[0]);
    for (unsigned pass = 1; pass <= passes; ++pass) {
        // The validity bit of each register is not consulted: every byte is decoded.
        for (std::size_t index = FirstDescriptorByte; index < DescriptorBytesPerResult; ++index)
            ApplyDescriptor(static_cast<std::uint8_t>(bytes[index]));
        // Leaf 2 is asked again only when another pass follows, so a count of n executes it n
        // times, or once when n is 0.
        if (pass < passes)
            bytes = DescriptorBytes(ExecuteCpuid(CacheDescriptorLeaf));
    }
}

// The caller must know that the processor answers up to leaf 0x80000006, since no range is checked
// here.
void ReadExtendedCacheSizes() {
    const TCpuidResult level1 = ExecuteCpuid(ExtendedL1CacheLeaf);
    // These two vendors' level-1 sizes come from the descriptors of leaf 2.
    if (CpuIdentity.Vendor != pvCyrix && CpuIdentity.Vendor != pvIntel) {
        // The top byte is the size in KB: an EDX of 0x40020140 gives 64.
        CpuIdentity.L1InstrCacheKB = static_cast<std::uint16_t>(RegisterBits(level1.Edx, 24, 8));
        CpuIdentity.L1DataCacheKB = static_cast<std::uint16_t>(RegisterBits(level1.Ecx, 24, 8));
    }

    const TCpuidResult level2 = ExecuteCpuid(ExtendedL2CacheLeaf);
    const TL2Quirk* quirk = FindL2Quirk(CpuIdentity);
    // Ordinarily bits 16-31 are the size in KB: an ECX of 0x01006040 gives 0x0100, that is 256.
    // This is assigned for every vendor, even when it is zero.
    if (quirk == nullptr)
        CpuIdentity.L2CacheKB = static_cast<std::uint16_t>(RegisterBits(level2.Ecx, 16, 16));
    else if (quirk->Reading == TL2Reading::KnownSize)
        CpuIdentity.L2CacheKB = quirk->SizeKB;
    else
        CpuIdentity.L2CacheKB = static_cast<std::uint16_t>(RegisterBits(level2.Ecx, 24, 8));
}
