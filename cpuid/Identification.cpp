/*
 * Works out vendor, signature, features and cache sizes of the processor and leaves them in the
 * global CpuIdentity. IdentifyProcessor clears that state and runs the steps under a fault guard;
 * each step executes CPUID and adds what it learns. Later steps read what earlier ones stored, so
 * their order in RunIdentificationSteps matters.
 */
#include "cpuid/CpuidDetails.h"
#include "cpuid/TarnwickCPUID.h"
#include "platform/FaultGuard.h"

#include <array>

TCpuIdentity CpuIdentity{};

namespace {

// Intel processors below this signature report SEP without a working
// SYSENTER; the mask keeps everything but bits 14-15 and 28-31.
constexpr std::uint32_t SepSignatureMask = 0x0FFF3FFF;
constexpr std::uint32_t FirstSignatureWithSep = 0x633;

constexpr unsigned ExtendedFamilyBase = 15;

struct TFeatureBit {
    TCpuFeature Feature;
    unsigned Bit;
};

// Leaf 1 EDX: pfFpu to pfSse2.
constexpr std::array<TFeatureBit, 9> StandardEdxBits{{
    {pfFpu, 0},
    {pfTsc, 4},
    {pfCx8, 8},
    {pfSep, 11},
    {pfCmov, 15},
    {pfMmx, 23},
    {pfFxsr, 24},
    {pfSse, 25},
    {pfSse2, 26},
}};
// Leaf 1 ECX, apart from MONITOR, which depends on the vendor.
constexpr std::array<TFeatureBit, 2> StandardEcxBits{{{pfSse3, 0}, {pfCx16, 13}}};
constexpr unsigned MonitorEcxBit = 3;
// Leaf 0x80000001 EDX, whatever the vendor.
constexpr std::array<TFeatureBit, 4> ExtendedEdxBits{{
    {pfLongMode, 29},
    {pfMmxExt, 22},
    {pf3DNowExt, 30},
    {pf3DNow, 31},
}};

constexpr bool BitSet(std::uint32_t value, unsigned bit) {
    return ((value >> bit) & 1u) != 0;
}

// Only adds features: a clear bit leaves the set as it was, so several tables can be applied in
// turn.
template <std::size_t Count>
void IncludeReported(const std::array<TFeatureBit, Count>& table, std::uint32_t reg) {
    for (const TFeatureBit& entry : table)
        if (BitSet(reg, entry.Bit))
            CpuIdentity.Features.Include(entry.Feature);
}

void RunIdentificationSteps() {
    // Without CPUID the vendor and sizes stay as they were reset, and an FPU is the only feature
    // that can be found.
    if (!CanExecuteCpuid()) {
        if (DetectFpu())
            CpuIdentity.Features = {pfFpu};
        return;
    }
    const std::uint32_t maxStandardLeaf = ExecuteCpuid(VendorLeaf).Eax;
    // Comes before the feature and cache steps, which treat some vendors differently.
    IdentifyVendor();
    if (maxStandardLeaf >= StandardFeatureLeaf)
        ReadStandardFeatures();
    if (maxStandardLeaf >= CacheDescriptorLeaf)
        DecodeCacheDescriptors();
    // Extended leaves have a limit of their own; an answer below 0x80000001 skips both steps that
    // use them.
    const std::uint32_t maxExtendedLeaf = ExecuteCpuid(MaxExtendedLeafQuery).Eax;
    if (maxExtendedLeaf >= ExtendedFeatureLeaf)
        ReadExtendedFeatures();
    if (CpuIdentity.Features.Contains(pfSse))
        CheckSseOsSupport();
    if (maxExtendedLeaf >= ExtendedL2CacheLeaf)
        ReadExtendedCacheSizes();
}

} // namespace

void IdentifyVendor() {
    const std::string id = VendorIdBytes(ExecuteCpuid(VendorLeaf));

    CpuIdentity.Vendor = pvUnknown;
    // Walks the vendors from the last to the first after pvUnknown, using the enumerator as index
    // into VendorIdStrings. A new vendor must therefore keep the enum and the strings in step and
    // lie within these bounds.
    for (std::size_t vendor = pvSis; vendor > pvUnknown; --vendor) {
        if (VendorIdStrings[vendor] == id) {
            CpuIdentity.Vendor = static_cast<TCpuVendor>(vendor);
            return;
        }
    }
}

void ReadStandardFeatures() {
    const TCpuidResult leaf1 = ExecuteCpuid(StandardFeatureLeaf);
    TCpuIdentity& identity = CpuIdentity;
    identity.Signature = leaf1.Eax;
    identity.Family = static_cast<std::uint8_t>(RegisterBits(leaf1.Eax, 8, 4));
    identity.Model = static_cast<std::uint8_t>(RegisterBits(leaf1.Eax, 4, 4));
    identity.BaseModel = identity.Model;
    // The extended fields count only for family 15. Signature 0x00020F32 gives family 15 + 0 = 15
    // and model 3 + 16 * 2 = 35, while BaseModel stays 3.
    if (identity.Family == ExtendedFamilyBase) {
        identity.Family =
            static_cast<std::uint8_t>(identity.Family + RegisterBits(leaf1.Eax, 20, 8));
        identity.Model =
            static_cast<std::uint8_t>(identity.Model + 16 * RegisterBits(leaf1.Eax, 16, 4));
    }

    IncludeReported(StandardEdxBits, leaf1.Edx);
    IncludeReported(StandardEcxBits, leaf1.Ecx);
    const bool isIntel = identity.Vendor == pvIntel;
    // Runs after the table has included pfSep, so it can take it back: an Intel signature of 0x619
    // is below 0x633 and loses it, 0x634 keeps it.
    if (isIntel && identity.Features.Contains(pfSep) &&
        (identity.Signature & SepSignatureMask) < FirstSignatureWithSep)
        identity.Features.Exclude(pfSep);
    if (isIntel && BitSet(leaf1.Ecx, MonitorEcxBit))
        identity.Features.Include(pfMonitor);
}

void ReadExtendedFeatures() {
    IncludeReported(ExtendedEdxBits, ExecuteCpuid(ExtendedFeatureLeaf).Edx);
}

void CheckSseOsSupport() {
    // Without the system's support for the SSE state the instruction faults.
    if (!RunFaultGuarded([] { ActiveCpuProbes().RunSseInstruction(); })) {
        CpuIdentity.Features.Exclude(pfSse);
        CpuIdentity.Features.Exclude(pfSse2);
        CpuIdentity.Features.Exclude(pfSse3);
    }
}

void IdentifyProcessor() {
    // Clearing first matters because features are only ever added to the set, and results of an
    // earlier run would otherwise remain.
    CpuIdentity = TCpuIdentity{};
    // A fault stops the identification where it happened; what was found
    // before it stays.
    RunFaultGuarded([] { RunIdentificationSteps(); });
}
