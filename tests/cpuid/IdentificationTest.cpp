/*
 * Feeds chosen CPUID register values to IdentifyProcessor and checks what it leaves in the global
 * CpuIdentity. Most tests describe a processor as a TProcessorRecord and pass it to Identify,
 * which records four leaves in the fixture's Cpu, runs the identification and returns a reference
 * to CpuIdentity. Extra leaves and switches such as SseFaults or HasCpuid have to be set on Cpu
 * before that call. Since the reference names the global, the next identification changes what it
 * shows, so each result is checked before another run. Tests that use their own TRecordedCpu put
 * it in place with a local TCpuProbesOverride and call IdentifyProcessor themselves.
 */
#include <gtest/gtest.h>

#include "ProcessorRecords.h"

#include <string>

namespace {

// Valid for n from 0 to 31. The unsigned 1 lets the top bit be formed without signed overflow, so
// Bit(31) is 0x80000000.
constexpr std::uint32_t Bit(unsigned n) {
    return 1u << n;
}

// Leaf 1 EDX flags of an ordinary processor with SSE2: FPU TSC CX8 SEP CMOV
// MMX FXSR SSE SSE2.
constexpr std::uint32_t Sse2ProcessorEdx =
    Bit(0) | Bit(4) | Bit(8) | Bit(11) | Bit(15) | Bit(23) | Bit(24) | Bit(25) | Bit(26);
// Has to name the same nine features as the bits of Sse2ProcessorEdx, because tests record the one
// and expect the other.
constexpr TCpuFeatureSet Sse2ProcessorFeatures{pfFpu, pfTsc,  pfCx8, pfSep, pfCmov,
                                               pfMmx, pfFxsr, pfSse, pfSse2};
constexpr std::uint32_t EcxSse3 = Bit(0);
constexpr std::uint32_t EcxMonitor = Bit(3);
constexpr std::uint32_t EdxSep = Bit(11);

using IdentificationTest = RecordedProcessorTest;

TEST_F(IdentificationTest, DecodesFamilyAndModelFromTheSignature) {
    struct TCase {
        std::uint32_t Signature;
        unsigned Family, Model, BaseModel;
    };
    // In 0x20F32 the base family is 15, the base model 3 and the extended model 2, so the model is
    // 2 * 16 + 3 = 35. In 0x100F22 the extended family 1 is added to 15, which gives 16. In
    // 0x106A5 the base family is 6, so the extended model 1 is left out and the model stays 10
    // instead of becoming 26.
    const TCase cases[] = {
        {0xF48, 15, 4, 4},    {0x20F32, 15, 35, 3}, // base family 15: extended model counts
        {0x100F22, 16, 2, 2},                       // extended family added
        {0x106A5, 6, 10, 10},                       // base family 6: extended model ignored
        {0x106D1, 6, 13, 13},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "signature 0x" << c.Signature);
        const TCpuIdentity& identity = Identify({.Signature = c.Signature});
        EXPECT_EQ(identity.Signature, c.Signature);
        EXPECT_EQ(identity.Family, c.Family);
        EXPECT_EQ(identity.Model, c.Model);
        EXPECT_EQ(identity.BaseModel, c.BaseModel);
    }
}

TEST_F(IdentificationTest, TakesEachFeatureFromItsOwnBitOnly) {
    struct TCase {
        std::uint32_t StandardEcx, StandardEdx, ExtendedEdx;
        TCpuFeatureSet Expected;
    };
    // The single-bit rows catch a feature read from the wrong bit or register. The last row sets
    // the complement of those bits in all three registers and catches a feature that also reacts
    // to some other bit.
    const TCase cases[] = {
        {0, Bit(0), 0, {pfFpu}},
        {0, Bit(4), 0, {pfTsc}},
        {0, Bit(8), 0, {pfCx8}},
        {0, Bit(11), 0, {pfSep}},
        {0, Bit(15), 0, {pfCmov}},
        {0, Bit(23), 0, {pfMmx}},
        {0, Bit(24), 0, {pfFxsr}},
        {0, Bit(25), 0, {pfSse}},
        {0, Bit(26), 0, {pfSse2}},
        {Bit(0), 0, 0, {pfSse3}},
        {Bit(3), 0, 0, {pfMonitor}},
        {Bit(13), 0, 0, {pfCx16}},
        {0, 0, Bit(29), {pfLongMode}},
        {0, 0, Bit(22), {pfMmxExt}},
        {0, 0, Bit(30), {pf3DNowExt}},
        {0, 0, Bit(31), {pf3DNow}},
        // every other bit set: nothing
        {~(Bit(0) | Bit(3) | Bit(13)),
         ~Sse2ProcessorEdx,
         ~(Bit(22) | Bit(29) | Bit(30) | Bit(31)),
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "ECX 0x" << c.StandardEcx << " EDX 0x"
                                        << c.StandardEdx << " extended EDX 0x" << c.ExtendedEdx);
        // The vendor stays at its default, Intel, because MONITOR is taken from no other vendor.
        // The signature 0x633 is one for which Intel's SEP flag is kept; with 0x632 the SEP row
        // would come out empty. The maximum extended leaf has to reach 0x80000001 for the extended
        // flags to be read.
        const TCpuIdentity& identity = Identify({.Signature = 0x633,
                                                 .StandardEcx = c.StandardEcx,
                                                 .StandardEdx = c.StandardEdx,
                                                 .MaxExtendedLeaf = 0x80000001,
                                                 .ExtendedEdx = c.ExtendedEdx});
        // Compares the whole set, so a feature too many fails the case just as a missing one does.
        EXPECT_EQ(identity.Features.Bits(), c.Expected.Bits());
    }
}

TEST_F(IdentificationTest, WithdrawsSepOnlyForEarlyIntelSignatures) {
    struct TCase {
        std::string_view VendorId;
        std::uint32_t Signature;
        bool KeepsSep;
    };
    // The Intel rows fit a comparison of the masked signature with 0x633. 0x4632 loses bit 14 and
    // becomes 0x632, which is below the limit, so SEP goes. 0x1632 keeps bit 12 and stays above
    // it, so SEP remains. The rows for other vendors use low signatures to show that the rule does
    // not reach them.
    const TCase cases[] = {
        {"GenuineIntel", 0x632, false},      {"GenuineIntel", 0x633, true},
        {"GenuineIntel", 0x1632, true},      // processor type takes part
        {"GenuineIntel", 0x4632, false},     // bits 14-15 do not
        {"GenuineIntel", 0x10000632, false}, // nor bits 28-31
        {"GenuineIntel", 0x10632, true},     // extended model does
        {"AuthenticAMD", 0x632, true},       {"AuthenticAMD", 0x500, true},
        {"NoSuchVendor", 0x500, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.VendorId << std::hex << " signature 0x" << c.Signature);
        const TCpuIdentity& identity =
            Identify({.VendorId = c.VendorId, .Signature = c.Signature, .StandardEdx = EdxSep});
        EXPECT_EQ(identity.Features.Contains(pfSep), c.KeepsSep);
    }
}

TEST_F(IdentificationTest, TakesMonitorOnlyFromIntel) {
    // The vendor number indexes both VendorNames and VendorIdStrings, so the two tables have to
    // keep the order of the enumeration. An unknown vendor's MONITOR flag is covered by
    // UnknownVendorStillGetsEveryLaterStep.
    for (std::size_t vendor = pvAmd; vendor < CpuVendorCount; ++vendor) {
        SCOPED_TRACE(VendorNames[vendor]);
        const TCpuIdentity& identity = Identify(
            {.VendorId = VendorIdStrings[vendor], .Signature = 0x6F6, .StandardEcx = EcxMonitor});
        EXPECT_EQ(identity.Features.Contains(pfMonitor), vendor == pvIntel);
    }
}

TEST_F(IdentificationTest, FindsTheVendorByItsExactString) {
    for (std::size_t vendor = pvAmd; vendor < CpuVendorCount; ++vendor) {
        EXPECT_EQ(Identify({.VendorId = VendorIdStrings[vendor]}).Vendor, vendor)
            << VendorIdStrings[vendor];
    }
    // Near misses that a case-blind or shortened comparison would accept. Some differ from a real
    // string in the case of letters, one in its last character, and "SiS SiS SiS" has 11
    // characters where leaf 0 holds 12.
    for (std::string_view unknown :
         {"genuineintel", "GenuineIntEl", "AuthenticAMd", "UMC UMC UMC_", "", "SiS SiS SiS"}) {
        EXPECT_EQ(Identify({.VendorId = unknown}).Vendor, pvUnknown) << '"' << unknown << '"';
    }
}

TEST_F(IdentificationTest, UnknownVendorStillGetsEveryLaterStep) {
    const TCpuIdentity& identity = Identify({.VendorId = "SomeNewChip!",
                                             .Signature = 0x6F6,
                                             .StandardEcx = EcxSse3 | EcxMonitor,
                                             .StandardEdx = Sse2ProcessorEdx,
                                             .MaxExtendedLeaf = 0x80000001,
                                             .ExtendedEdx = Bit(29)});
    EXPECT_EQ(identity.Vendor, pvUnknown);
    EXPECT_EQ(identity.Signature, 0x6F6u);
    // MONITOR is reported in ECX but not expected, since it counts only for Intel. SSE3 and long
    // mode show that leaf 1 and the extended flags are still read when no vendor matches.
    TCpuFeatureSet expected = Sse2ProcessorFeatures;
    expected.Include(pfSse3);
    expected.Include(pfLongMode);
    EXPECT_EQ(identity.Features, expected);
}

TEST_F(IdentificationTest, MaxStandardLeafZeroSkipsTheStandardLeavesOnly) {
    // Leaf 2 and the extended cache leaf are recorded here because Identify does not record them.
    // Descriptor 0x2C would mean 32 KB of level-1 data cache if leaf 2 were decoded. The upper
    // half of ECX in 0x80000006 is 0x0100, so level 2 is 256 KB.
    Cpu.Record(2, {{0x00000001, 0, 0, 0x0000002C}});
    Cpu.Record(0x80000006, {{0, 0, 0x01000000, 0}});
    const TCpuIdentity& identity = Identify({.VendorId = "AuthenticAMD",
                                             .MaxStandardLeaf = 0,
                                             .Signature = 0xF48,
                                             .StandardEdx = Sse2ProcessorEdx,
                                             .MaxExtendedLeaf = 0x80000006,
                                             .ExtendedEdx = Bit(31)});
    EXPECT_EQ(identity.Vendor, pvAmd);
    EXPECT_EQ(identity.Signature, 0u);
    EXPECT_EQ(identity.Family, 0u);
    EXPECT_EQ(identity.Model, 0u);
    EXPECT_EQ(identity.BaseModel, 0u);
    EXPECT_EQ(identity.Features, TCpuFeatureSet{pf3DNow});
    EXPECT_EQ(identity.L1DataCacheKB, 0u);
    EXPECT_EQ(identity.L2CacheKB, 256u);
    // The counts show that the standard leaves were not even executed. The zero level-1 size alone
    // would not prove it, because for AMD that size comes from leaf 0x80000005, which answers
    // zeros here.
    EXPECT_EQ(Cpu.Executions(1), 0);
    EXPECT_EQ(Cpu.Executions(2), 0);
}

TEST_F(IdentificationTest, LowExtendedLeafReadsNoExtendedFeaturesOrCaches) {
    struct TCase {
        std::uint32_t MaxExtendedLeaf;
        bool ReadsFeatures, ReadsCaches;
    };
    // Both cache leaves wait for a maximum of 0x80000006, so 0x80000005 gives no level-1 sizes
    // although that leaf exists. The values 0 and 0x7FFFFFFF would pass a signed comparison, in
    // which 0x80000001 is negative.
    const TCase cases[] = {
        {0, false, false},         {0x7FFFFFFF, false, false}, {0x80000000, false, false},
        {0x80000001, true, false}, {0x80000005, true, false},  {0x80000006, true, true},
        {0xFFFFFFFF, true, true}, // compared unsigned
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "maximum extended leaf 0x" << c.MaxExtendedLeaf);
        // A new recorded processor for each case keeps the execution count checked at the end to
        // that case alone.
        TRecordedCpu cpu;
        TCpuProbesOverride useCpu(cpu);
        RecordProcessor(cpu, {.VendorId = "AuthenticAMD",
                              .Signature = 0xF48,
                              .MaxExtendedLeaf = c.MaxExtendedLeaf,
                              .ExtendedEdx = Bit(29)});
        // The top byte of ECX is the level-1 data size, 0x40 = 64 KB. In the next leaf the upper
        // half of ECX is the level-2 size, 0x0400 = 1024 KB.
        cpu.Record(0x80000005, {{0, 0, 0x40000000, 0x40000000}});
        cpu.Record(0x80000006, {{0, 0, 0x04000000, 0}});
        IdentifyProcessor();
        EXPECT_EQ(CpuIdentity.Features.Contains(pfLongMode), c.ReadsFeatures);
        EXPECT_EQ(CpuIdentity.L2CacheKB, c.ReadsCaches ? 1024u : 0u);
        EXPECT_EQ(CpuIdentity.L1DataCacheKB, c.ReadsCaches ? 64u : 0u);
        EXPECT_EQ(cpu.Executions(0x80000001), c.ReadsFeatures ? 1 : 0);
    }
}

TEST_F(IdentificationTest, SseFaultWithdrawsExactlyTheSseLevels) {
    Cpu.SseFaults = true; // the test instruction raises a real invalid-instruction fault
    const TCpuIdentity& identity = Identify({.Signature = 0x6F6,
                                             .StandardEcx = EcxSse3 | EcxMonitor,
                                             .StandardEdx = Sse2ProcessorEdx,
                                             .MaxExtendedLeaf = 0x80000001,
                                             .ExtendedEdx = Bit(29)});
    // MMX and FXSR stay although they share EDX with SSE, and MONITOR stays although it shares ECX
    // with SSE3. Only SSE, SSE2 and SSE3 are removed.
    EXPECT_EQ(identity.Features, (TCpuFeatureSet{pfFpu, pfTsc, pfCx8, pfSep, pfCmov, pfMmx, pfFxsr,
                                                 pfMonitor, pfLongMode}));
    EXPECT_EQ(identity.Signature, 0x6F6u);
    EXPECT_EQ(identity.Vendor, pvIntel);
}

TEST_F(IdentificationTest, SseTestRunsOnlyWhenSseIsReported) {
    // The fault is armed but must not be reached, because the SSE bit is clear. That pfSse3
    // survives is the evidence, since a fault would have withdrawn it.
    Cpu.SseFaults = true;
    const TCpuIdentity& identity = Identify({.StandardEcx = EcxSse3, .StandardEdx = Bit(0)});
    EXPECT_EQ(identity.Features, (TCpuFeatureSet{pfFpu, pfSse3}));
}

TEST_F(IdentificationTest, WithoutCpuidOnlyTheFpuProbeCounts) {
    for (bool hasFpu : {true, false}) {
        SCOPED_TRACE(hasFpu ? "with FPU" : "without FPU");
        // Leftovers of an earlier identification, planted to show that the record is cleared even
        // when CPUID cannot be used.
        CpuIdentity.Vendor = pvIntel;
        CpuIdentity.L2CacheKB = 512;
        Cpu.HasCpuid = false;
        Cpu.HasFpu = hasFpu;
        const TCpuIdentity& identity =
            Identify({.Signature = 0x633, .StandardEdx = Sse2ProcessorEdx});
        const TCpuFeatureSet fpuOnly{pfFpu};
        // Compares the complete record with a default one, so the planted vendor and level-2 size
        // must be gone and none of the recorded flags may appear.
        EXPECT_EQ(identity, (TCpuIdentity{.Features = hasFpu ? fpuOnly : TCpuFeatureSet{}}));
        EXPECT_EQ(Cpu.Executions(0), 0);
    }
}

TEST_F(IdentificationTest, FaultDuringIdentificationKeepsWhatWasFoundBefore) {
    Cpu.FaultingLeaf = 0x80000000; // a real invalid-instruction fault
    // The low byte of EAX asks for one pass, and descriptor 0x2C stands for 32 KB of level-1 data
    // cache. This size has to survive the later fault.
    Cpu.Record(2, {{0x00000001, 0, 0, 0x0000002C}});
    const TCpuIdentity& identity = Identify({.MaxStandardLeaf = 2,
                                             .Signature = 0x6F6,
                                             .StandardEdx = Sse2ProcessorEdx,
                                             .MaxExtendedLeaf = 0x80000001,
                                             .ExtendedEdx = Bit(29)});
    EXPECT_EQ(identity.Vendor, pvIntel);
    EXPECT_EQ(identity.Family, 6u);
    EXPECT_EQ(identity.L1DataCacheKB, 32u);
    // Long mode is missing because the fault at 0x80000000 comes before leaf 0x80000001 is read.
    // The standard leaves were finished by then, so their results stay.
    EXPECT_EQ(identity.Features, Sse2ProcessorFeatures);
    EXPECT_EQ(Cpu.Executions(0x80000001), 0);
}

// Registers recorded on the build machine (AMD, family 23 model 49, in a
// virtual machine) with ExecuteCpuid; the expected record is worked out by
// hand from them.
TEST_F(IdentificationTest, RecordedBuildMachine) {
    // Registers stand in the order EAX, EBX, ECX, EDX. Signature 0x00830F10 gives family 15 + 8 =
    // 23 and model 3 * 16 + 1 = 49. The level-1 sizes are the top bytes 0x20 = 32, and level 2 is
    // 0x0200 = 512. Leaf 2 answers zeros, so level 3 stays 0 even though EDX of 0x80000006 is not
    // zero.
    TRecordedCpu cpu({
        {0x00000000, {0x00000010, 0x68747541, 0x444D4163, 0x69746E65}},
        {0x00000001, {0x00830F10, 0x0E100800, 0xFFF83203, 0x178BFBFD}},
        {0x00000002, {0x00000000, 0x00000000, 0x00000000, 0x00000000}},
        {0x80000000, {0x80000021, 0x68747541, 0x444D4163, 0x69746E65}},
        {0x80000001, {0x00830F10, 0x40000000, 0x004003F3, 0x2FD3FBFD}},
        {0x80000005, {0xFF40FF40, 0xFF40FF40, 0x20080140, 0x20080140}},
        {0x80000006, {0x48006400, 0x68006400, 0x02006140, 0x08009140}},
    });
    TCpuProbesOverride useCpu(cpu);
    IdentifyProcessor();
    ClassifyTuningTarget();
    EXPECT_EQ(CpuIdentity,
              (TCpuIdentity{.Vendor = pvAmd,
                            .Signature = 0x00830F10,
                            .Family = 23,
                            .Model = 49,
                            .BaseModel = 1,
                            .L1InstrCacheKB = 32,
                            .L1DataCacheKB = 32,
                            .L2CacheKB = 512,
                            .L3CacheKB = 0,
                            .Features = {pfFpu, pfTsc, pfCx8, pfSep, pfCmov, pfMmx, pfFxsr, pfSse,
                                         pfSse2, pfSse3, pfCx16, pfLongMode, pfMmxExt}}));
    EXPECT_EQ(TuningTarget, ttBlendedSse2);
}

} // namespace
