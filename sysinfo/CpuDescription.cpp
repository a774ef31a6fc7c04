/*
 * Builds the one-line description of the processor from CPUID, a supplied clock rate and the
 * topology detection. DescriptionPieces reads the vendor and the signature, puts a brand string or
 * a name from the table in front, and lets the vendor choose the topology routine; the two public
 * texts join its pieces with or without the clock between them. IdentificationPiece hands the
 * family and model it forms on to CpuModelName, so its arithmetic and the table's rows must change
 * together.
 */
#include "sysinfo/CpuDescription.h"

#include "cpuid/CpuidLeaves.h"
#include "cpuid/TarnwickCPUID.h"
#include "platform/FixedText.h"
#include "sysinfo/CpuTopology.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace {

constexpr std::uint32_t ExtendedFamilyMarker = 15;
constexpr double HzPerMHz = 1000000;

struct TModelName {
    std::string_view VendorId;
    std::uint32_t Family;
    // Both ends belong to the range; a row for a single model holds the same number twice.
    std::uint32_t FirstModel;
    std::uint32_t LastModel;
    std::string_view Name;
};

constexpr std::string_view Intel = "GenuineIntel";
constexpr std::string_view Amd = "AuthenticAMD";

// The ranges of one vendor and family do not overlap, so the order of the rows does not affect the
// result. A model in a gap, such as Intel family 4 model 6, gets no name.
constexpr TModelName ModelNames[] = {
    {Intel, 4, 0, 1, "Intel 486 DX"},
    {Intel, 4, 2, 2, "Intel 486 SX"},
    {Intel, 4, 3, 3, "Intel 486 DX/2"},
    {Intel, 4, 4, 4, "Intel 486 SL"},
    {Intel, 4, 5, 5, "Intel 486 SX/2"},
    {Intel, 4, 7, 7, "Intel 486 DX/2-WB"},
    {Intel, 4, 8, 8, "Intel 486 DX/4"},
    {Intel, 4, 9, 9, "Intel 486 DX/4-WB"},
    {Intel, 5, 0, 2, "Intel Pentium"},
    {Intel, 5, 4, 4, "Intel Pentium MMX"},
    {Intel, 5, 7, 7, "Intel Mobile Pentium"},
    {Intel, 5, 8, 8, "Intel Mobile Pentium MMX"},
    {Intel, 6, 1, 1, "Intel Pentium Pro"},
    {Intel, 6, 3, 3, "Intel Pentium II [Klamath]"},
    {Intel, 6, 5, 5, "Intel Pentium II [Deschutes]"},
    {Intel, 6, 6, 6, "Intel Celeron [Mendocino]"},
    {Intel, 6, 7, 7, "Intel Pentium III [Katmai]"},
    {Intel, 6, 8, 8, "Intel Pentium III [Coppermine]"},
    {Intel, 6, 9, 9, "Intel Pentium M [Banias]"},
    {Intel, 6, 10, 10, "Intel Pentium III Xeon"},
    {Intel, 6, 11, 11, "Intel Pentium III"},
    {Intel, 6, 13, 13, "Intel Pentium M [Dothan]"},
    {Intel, 15, 0, 1, "Pentium 4 [Willamette]"},
    {Intel, 15, 2, 2, "Pentium 4 [Northwood]"},
    {Intel, 15, 3, 4, "Pentium 4 [Prescott]"},
    {Amd, 4, 3, 3, "AMD 486 DX/2"},
    {Amd, 4, 7, 7, "AMD 486 DX/2-WB"},
    {Amd, 4, 8, 8, "AMD 486 DX/4"},
    {Amd, 4, 9, 9, "AMD 486 DX/4-WB"},
    {Amd, 4, 14, 14, "AMD Am5x86-WT"},
    {Amd, 4, 15, 15, "AMD Am5x86-WB"},
    {Amd, 5, 0, 0, "AMD K5/SSA5"},
    {Amd, 5, 1, 3, "AMD K5"},
    {Amd, 5, 6, 7, "AMD K6"},
    {Amd, 5, 8, 8, "AMD K6-2"},
    {Amd, 5, 9, 9, "AMD K6-3"},
    {Amd, 5, 13, 13, "AMD K6-2+ / K6-III+"},
    {Amd, 6, 0, 2, "AMD Athlon"},
    {Amd, 6, 3, 3, "AMD Duron"},
    {Amd, 6, 4, 4, "AMD Athlon [Thunderbird]"},
    {Amd, 6, 6, 6, "AMD Athlon [Palamino]"},
    {Amd, 6, 7, 7, "AMD Duron [Morgan]"},
    {Amd, 6, 8, 8, "AMD Athlon [Thoroughbred]"},
    {Amd, 6, 10, 10, "AMD Athlon [Barton]"},
    {Amd, 15, 4, 4, "AMD Athlon 64"},
    {Amd, 15, 5, 5, "AMD Athlon 64 FX / Opteron"},
};

std::string UpToFirstZero(const std::string& bytes) {
    // Without a zero byte, find returns npos and substr keeps the whole string.
    return bytes.substr(0, bytes.find('\0'));
}

std::string VendorIdString(const TCpuidResult& leaf0) {
    return UpToFirstZero(VendorIdBytes(leaf0));
}

// Without its leading blanks and control characters.
std::string BrandString() {
    std::string bytes;
    for (std::uint32_t leaf = FirstBrandLeaf; leaf <= LastBrandLeaf; ++leaf) {
        const TCpuidResult part = ExecuteCpuid(leaf);
        // The text runs on from EAX through EBX and ECX to EDX and then into the next leaf, so
        // both the register order and the ascending leaves matter.
        bytes += RegisterBytes({part.Eax, part.Ebx, part.Ecx, part.Edx});
    }
    const std::string brand = UpToFirstZero(bytes);
    std::size_t start = 0;
    // The cast keeps bytes above 127 from turning negative where char is signed; they would
    // otherwise be skipped as blanks.
    while (start < brand.size() && static_cast<unsigned char>(brand[start]) <= ' ')
        ++start;
    return brand.substr(start);
}

// At least `digits` hexadecimal digits, capital letters.
std::string Hex(std::uint32_t value, int digits) {
    // A 32-bit value takes at most eight hexadecimal digits, and the callers ask for widths of 1
    // to 3, so the digits and the closing zero fit.
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Deliberately not CpuIdentity's family and model: for base family 15 the
// description takes 15 + 16 x the extended family, which prints as the
// extended family's digits before an F (00F, 01F ...), where the
// identification adds the extended family alone. The logs have always carried
// this form, and the model-name table is keyed by it; leave the two apart.
std::string IdentificationPiece(const std::string& vendorId, std::uint32_t signature,
                                std::uint32_t& family, std::uint32_t& model) {
    const std::uint32_t type = RegisterBits(signature, 12, 2);
    const std::uint32_t baseFamily = RegisterBits(signature, 8, 4);
    const std::uint32_t baseModel = RegisterBits(signature, 4, 4);
    const std::uint32_t stepping = RegisterBits(signature, 0, 4);
    const bool extended = baseFamily == ExtendedFamilyMarker;
    // For signature 0x00100F42 the base family is 15 and the extended family 1, so the family is
    // 15 + 16 = 31, printed as 01F, and the model 4 is printed as 04. For 0x000006FB the extended
    // fields are ignored, and family 6 and model F are printed with one digit each.
    family = extended ? baseFamily + 16 * RegisterBits(signature, 20, 8) : baseFamily;
    model = extended ? baseModel + 16 * RegisterBits(signature, 16, 4) : baseModel;
    return vendorId + ", type " + Hex(type, 1) + ", family " + Hex(family, extended ? 3 : 1) +
           ", model " + Hex(model, extended ? 2 : 1) + ", stepping " + Hex(stepping, 1);
}

// Each part starts with a comma, so the result can follow any text directly. With n = 8, t = 2 and
// c = 4 it reads ", 8 logical CPUs, 4 CPU cores, 1 physical CPUs"; with t = 1 and c = 1 only ", 8
// physical CPUs" is left. The divisions need t and c to be at least 1, which both detection
// routines ensure.
std::string TopologySuffix(const TCpuTopology& topology) {
    const std::uint32_t n = topology.LogicalProcessors;
    const std::uint32_t t = topology.ThreadsPerCore;
    const std::uint32_t c = topology.CoresPerPackage;
    if (n <= 1)
        return {};
    std::string suffix;
    if (t > 1)
        suffix += ", " + std::to_string(n) + " logical CPUs";
    // Where the system has fewer processors online than the leaves promise
    // (a virtual machine, processors taken offline), the quotients would say
    // 0; the processors counted make at least one core and one package.
    if (c > 1)
        suffix += ", " + std::to_string(std::max(std::uint32_t{1}, n / t)) + " CPU cores";
    return suffix + ", " + std::to_string(std::max(std::uint32_t{1}, n / (t * c))) +
           " physical CPUs";
}

} // namespace

std::string CpuModelName(const std::string& vendorId, std::uint32_t family, std::uint32_t model) {
    // The vendor must match exactly. A family 15 row matches only an extended family of 0, since
    // an extended family of 1 already arrives here as 31.
    for (const TModelName& entry : ModelNames)
        if (entry.VendorId == vendorId && entry.Family == family && entry.FirstModel <= model &&
            model <= entry.LastModel)
            return std::string(entry.Name);
    return {};
}

namespace {

// The description's name and identification, and its topology, which stand
// before and after the clock.
struct TDescriptionPieces {
    // Holds the name, if there is one, and the identification in brackets after it; empty when the
    // processor lacks the signature leaf.
    std::string Identification;
    // Empty or starting with a comma, as TopologySuffix returns it.
    std::string Topology;
};

// Reads CPUID anew on every call instead of CpuIdentity, on purpose: see
// IdentificationPiece.
TDescriptionPieces DescriptionPieces(IProcessorThreads& threads) {
    std::string description;
    const TCpuidResult leaf0 = ExecuteCpuid(VendorLeaf);
    const std::string vendorId = VendorIdString(leaf0);
    if (leaf0.Eax >= StandardFeatureLeaf) {
        // Both are set by IdentificationPiece through its reference parameters, so that call must
        // come before CpuModelName.
        std::uint32_t family;
        std::uint32_t model;
        description =
            IdentificationPiece(vendorId, ExecuteCpuid(StandardFeatureLeaf).Eax, family, model);
        // The brand text needs its last leaf too; a processor that stops short of it is named from
        // the table, or keeps the bare identification when no row fits.
        if (ExecuteCpuid(MaxExtendedLeafQuery).Eax < LastBrandLeaf) {
            if (const std::string name = CpuModelName(vendorId, family, model); !name.empty())
                description = name + " (" + description + ")";
        } else {
            description = BrandString() + " (" + description + ")";
        }
    }
    TCpuTopology topology;
    // The topology is detected even when the description stayed empty, and any vendor but AMD
    // takes the Intel path.
    if (vendorId == Amd)
        DetectAmdTopology(topology, threads);
    else
        DetectIntelTopology(topology, threads);
    return {description, TopologySuffix(topology)};
}

} // namespace

std::string CpuDescriptionText(const TCpuDescriptionSources& sources) {
    // The clock rate is obtained before DescriptionPieces can start any probe threads.
    const double megahertz = sources.ClockHz() / HzPerMHz;
    const TDescriptionPieces pieces = DescriptionPieces(sources.Threads);
    return pieces.Identification + ", " +
           FixedText(megahertz, 1, sources.Locale.DecimalSeparator()) + " MHz" + pieces.Topology;
}

std::string CpuMachineText(IProcessorThreads& threads) {
    // Leaving out the clock does not leave out the topology detection, which may still start probe
    // threads and raise when they fail.
    const TDescriptionPieces pieces = DescriptionPieces(threads);
    return pieces.Identification + pieces.Topology;
}
