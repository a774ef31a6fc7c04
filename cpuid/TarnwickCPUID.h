#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// Processor identification: what the processor is and offers, filled once at
// start-up and only read afterwards.

enum TCpuVendor : std::uint8_t {
    pvUnknown,
    pvAmd,
    pvCentaur,
    pvCyrix,
    pvIntel,
    pvTransmeta,
    pvNexGen,
    pvRise,
    pvUmc,
    pvNatSemi,
    pvSis,
};
constexpr std::size_t CpuVendorCount = 11;

// What leaf 0 answers for each vendor; the unknown vendor's entry never matches.
inline constexpr std::array<std::string_view, CpuVendorCount> VendorIdStrings{
    "",
    "AuthenticAMD",
    "CentaurHauls",
    "CyrixInstead",
    "GenuineIntel",
    "GenuineTMx86",
    "NexGenDriven",
    "RiseRiseRise",
    "UMC UMC UMC ",
    "Geode by NSC",
    "SiS SiS SiS ",
};

inline constexpr std::array<std::string_view, CpuVendorCount> VendorNames{
    "Unknown", "AMD", "Centaur (VIA)",          "Cyrix", "Intel", "Transmeta", "NexGen",
    "Rise",    "UMC", "National Semiconductor", "SiS",
};

// Bit n of a feature set stands for member n.
enum TCpuFeature : std::uint8_t {
    pfFpu,
    pfTsc,
    pfCx8,
    pfSep,
    pfCmov,
    pfMmx,
    pfFxsr,
    pfSse,
    pfSse2,
    pfSse3,
    pfMonitor,
    pfCx16,
    pfLongMode,
    pfMmxExt,
    pf3DNowExt,
    pf3DNow,
};

class TCpuFeatureSet {
public:
    constexpr TCpuFeatureSet() = default;
    constexpr TCpuFeatureSet(std::initializer_list<TCpuFeature> members) {
        for (TCpuFeature member : members)
            Include(member);
    }

    constexpr bool Contains(TCpuFeature member) const { return (Bits_ & Mask(member)) != 0; }
    constexpr void Include(TCpuFeature member) { Bits_ |= Mask(member); }
    constexpr void Exclude(TCpuFeature member) {
        Bits_ &= static_cast<std::uint16_t>(~Mask(member));
    }
    constexpr std::uint16_t Bits() const { return Bits_; }

    friend constexpr bool operator==(TCpuFeatureSet, TCpuFeatureSet) = default;

private:
    static constexpr std::uint16_t Mask(TCpuFeature member) {
        return static_cast<std::uint16_t>(1u << member);
    }
    std::uint16_t Bits_ = 0;
};

struct TCpuIdentity {
    TCpuVendor Vendor = pvUnknown;
    std::uint32_t Signature = 0;      // leaf 1 EAX as read
    std::uint8_t Family = 0;          // with the extended family when the base family is 15
    std::uint8_t Model = 0;           // with the extended model when the base family is 15
    std::uint8_t BaseModel = 0;       // bits 4-7 of the signature, never adjusted
    std::uint16_t L1InstrCacheKB = 0; // trace caches: thousands of micro-operations
    std::uint16_t L1DataCacheKB = 0;
    std::uint16_t L2CacheKB = 0;
    std::uint16_t L3CacheKB = 0;
    TCpuFeatureSet Features{};

    friend bool operator==(const TCpuIdentity&, const TCpuIdentity&) = default;
};

extern TCpuIdentity CpuIdentity;

struct TCpuidResult {
    std::uint32_t Eax = 0;
    std::uint32_t Ebx = 0;
    std::uint32_t Ecx = 0;
    std::uint32_t Edx = 0;

    friend bool operator==(const TCpuidResult&, const TCpuidResult&) = default;
};

// CPUID with `leaf` in EAX and sub-leaf 0 in ECX (EBX and EDX cleared too).
// Keeps no state: safe on several threads at once.
TCpuidResult ExecuteCpuid(std::uint32_t leaf);
// True when the ID flag of EFLAGS can be inverted, i.e. CPUID exists.
bool CanExecuteCpuid();
// True when an x87 unit answers FNINIT/FNSTSW/FNSTCW.
bool DetectFpu();

// The steps of the identification; each works on CpuIdentity.
void IdentifyVendor();
void ReadStandardFeatures();
void ReadExtendedFeatures();
void CheckSseOsSupport();
void DecodeCacheDescriptors();
void ReadExtendedCacheSizes();
// Fills CpuIdentity; never raises, a fault ends it quietly.
void IdentifyProcessor();

// The processor class under whose name results are filed. Values below
// ttDothan are feature levels, the others named processor designs.
enum TTuningTarget : std::uint8_t {
    ttRtlReplacement,
    ttBlendedIa32,
    ttBlendedMmx,
    ttBlendedSse,
    ttBlendedSse2,
    ttDothan,
    ttYonah,
    ttNorthwood,
    ttPresler,
    ttAmd64,
    ttAmd64X2,
};
constexpr int TuningTargetCount = 11;

inline constexpr std::array<std::string_view, TuningTargetCount> TuningTargetNames{
    "RTLReplacement", "Blended_IA32", "Blended_MMX", "Blended_SSE", "Blended_SSE2", "Dothan",
    "Yonah",          "Northwood",    "Presler",     "AMD_64",      "AMD_64X2",
};

extern TTuningTarget TuningTarget;

// Sets TuningTarget from the finished CpuIdentity.
void ClassifyTuningTarget();

// The processor as the identification sees it. Every CPUID, the ID-flag probe,
// the FPU probe and the SSE test go through the active probes, so tests can
// put a recorded processor in place of the real one.
class ICpuProbes {
public:
    virtual ~ICpuProbes() = default;
    virtual TCpuidResult Cpuid(std::uint32_t leaf) = 0;
    virtual bool IdFlagToggles() = 0;
    virtual bool FpuAnswers() = 0;
    // Executes one SSE instruction; faults when the system has not enabled SSE.
    virtual void RunSseInstruction() = 0;
};

// The instructions themselves.
ICpuProbes& RealCpuProbes();

// Puts `probes` in place of the active ones for the life of the object.
class TCpuProbesOverride {
public:
    explicit TCpuProbesOverride(ICpuProbes& probes);
    ~TCpuProbesOverride();
    TCpuProbesOverride(const TCpuProbesOverride&) = delete;
    TCpuProbesOverride& operator=(const TCpuProbesOverride&) = delete;

private:
    ICpuProbes* Previous;
};
