#include <gtest/gtest.h>

#include "ProcessorRecords.h"

namespace {

struct TCacheSizes {
    unsigned L1Instr, L1Data, L2, L3;
    friend bool operator==(const TCacheSizes&, const TCacheSizes&) = default;
};

std::ostream& operator<<(std::ostream& out, const TCacheSizes& sizes) {
    return out << "L1I " << sizes.L1Instr << " L1D " << sizes.L1Data << " L2 " << sizes.L2 << " L3 "
               << sizes.L3;
}

TCacheSizes CacheSizes() {
    return {CpuIdentity.L1InstrCacheKB, CpuIdentity.L1DataCacheKB, CpuIdentity.L2CacheKB,
            CpuIdentity.L3CacheKB};
}

class CacheSizesTest : public RecordedProcessorTest {
protected:
    // Leaf 2 decoded on its own, for a processor of `vendor`.
    TCacheSizes Decode(TCpuVendor vendor, std::vector<TCpuidResult> leaf2InTurn) {
        CpuIdentity = TCpuIdentity{.Vendor = vendor};
        Cpu.Record(2, std::move(leaf2InTurn));
        DecodeCacheDescriptors();
        return CacheSizes();
    }
};

TEST_F(CacheSizesTest, DecodesOnePassOfDescriptors) {
    // 0x50 and 0x5B are unknown; 0x40 comes before any level-2 size.
    EXPECT_EQ(Decode(pvIntel, {{0x665B5001, 0, 0, 0x007B7040}}), (TCacheSizes{12, 8, 512, 0}));
    EXPECT_EQ(Cpu.Executions(2), 1);
}

TEST_F(CacheSizesTest, NoLevel3DescriptorCountsOnlyAfterALevel2Size) {
    struct TCase {
        const char* Name;
        TCpuidResult Leaf2;
        TCacheSizes Expected;
    };
    const TCase cases[] = {
        // 0x22 (L3 512), then 0x43 (L2 512), then 0x40
        {"after level 2", {0x40432201, 0, 0, 0}, {0, 0, 512, 0}},
        // 0x22, then 0x40 while L2 is still unknown, then 0x43
        {"before level 2", {0x43402201, 0, 0, 0}, {0, 0, 512, 512}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Decode(pvIntel, {c.Leaf2}), c.Expected) << c.Name;
}

TEST_F(CacheSizesTest, LaterDescriptorsReplaceEarlierOnes) {
    // 0x29 (L3 4096), 0x22 (L3 512), 0x45 (L2 2048), 0x79 (L2 128): assigned, not summed or
    // maximised
    EXPECT_EQ(Decode(pvIntel, {{0x45222901, 0x00000079, 0, 0}}), (TCacheSizes{0, 0, 128, 512}));
}

TEST_F(CacheSizesTest, BytesOutsideTheTableDoNothing) {
    EXPECT_EQ(Decode(pvIntel, {{0x05010001, 0xFF888100, 0x5B50097E, 0x7E6F3F02}}),
              (TCacheSizes{0, 0, 0, 0}));
}

TEST_F(CacheSizesTest, RepeatCountGivesTheNumberOfPasses) {
    // Count 0: one execution, and the descriptors after it are not decoded.
    EXPECT_EQ(Decode(pvIntel, {{0x2C2C0800, 0x43, 0, 0}}), (TCacheSizes{0, 0, 0, 0}));
    EXPECT_EQ(Cpu.Executions(2), 1);

    // Count 3: three executions; byte 0 of the later answers (0x2C, 0x30) is
    // not decoded, the last byte of the third answer is.
    TRecordedCpu cpu;
    TCpuProbesOverride useCpu(cpu);
    cpu.Record(2, {{0x00000603, 0, 0, 0}, {0x0000422C, 0, 0, 0}, {0x00000030, 0, 0, 0x0C000000}});
    CpuIdentity = TCpuIdentity{.Vendor = pvIntel};
    DecodeCacheDescriptors();
    EXPECT_EQ(CacheSizes(), (TCacheSizes{8, 16, 256, 0}));
    EXPECT_EQ(cpu.Executions(2), 3);
}

TEST_F(CacheSizesTest, VendorConditionsOfTraceAndCombinedDescriptors) {
    struct TCase {
        TCpuVendor Vendor;
        std::uint8_t Descriptor;
        TCacheSizes Expected;
    };
    const TCase cases[] = {
        {pvIntel, 0x70, {12, 0, 0, 0}}, {pvUnknown, 0x70, {12, 0, 0, 0}},
        {pvCyrix, 0x70, {0, 0, 0, 0}},  {pvNatSemi, 0x70, {0, 0, 0, 0}},
        {pvIntel, 0x80, {0, 0, 0, 0}},  {pvAmd, 0x80, {0, 0, 0, 0}},
        {pvCyrix, 0x80, {8, 8, 0, 0}},  {pvNatSemi, 0x80, {8, 8, 0, 0}},
        {pvCyrix, 0x71, {16, 0, 0, 0}}, {pvNatSemi, 0x72, {32, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Decode(c.Vendor, {{0x00000001u | (std::uint32_t(c.Descriptor) << 8), 0, 0, 0}}),
                  c.Expected)
            << VendorNames[c.Vendor] << " descriptor " << std::hex << int(c.Descriptor);
    }
}

TEST_F(CacheSizesTest, ExtendedLevel2SizeRules) {
    struct TCase {
        std::string_view VendorId;
        std::uint32_t Signature;
        std::uint32_t Leaf80000006Ecx;
        unsigned ExpectedL2;
    };
    const TCase cases[] = {
        {"AuthenticAMD", 0x630, 0x01004040, 64},   // reports 256, has 64
        {"AuthenticAMD", 0x10630, 0x01004040, 64}, // only bits 0-11 compared
        {"AuthenticAMD", 0x631, 0x01004040, 256},
        {"CentaurHauls", 0x687, 0x40004020, 64}, // top byte only
        {"CentaurHauls", 0x678, 0x40004020, 64},
        {"CentaurHauls", 0x695, 0x40004020, 16384},
        {"CentaurHauls", 0x587, 0x40004020, 16384},
        {"CyrixInstead", 0x630, 0x01004040, 256},
        {"GenuineIntel", 0x630, 0x01004040, 256},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.VendorId << std::hex << " signature 0x" << c.Signature);
        TRecordedCpu cpu;
        TCpuProbesOverride useCpu(cpu);
        RecordProcessor(
            cpu, {.VendorId = c.VendorId, .Signature = c.Signature, .MaxExtendedLeaf = 0x80000006});
        cpu.Record(0x80000006, {{0, 0, c.Leaf80000006Ecx, 0}});
        IdentifyProcessor();
        EXPECT_EQ(CpuIdentity.L2CacheKB, c.ExpectedL2);
    }
}

TEST_F(CacheSizesTest, LeafTwoAndExtendedLeavesTogether) {
    struct TCase {
        std::string_view VendorId;
        TCacheSizes Expected;
    };
    // Leaf 2 gives L1I 12, L1D 8, L2 512, L3 2048; the extended leaves give
    // L1I 64, L1D 32 and L2 256. Only Intel and Cyrix keep the level-1 sizes
    // of leaf 2, and every vendor takes level 2 from the extended leaf.
    const TCase cases[] = {
        {"GenuineIntel", {12, 8, 256, 2048}},
        {"CyrixInstead", {0, 8, 256, 2048}}, // 0x70 means nothing from Cyrix
        {"AuthenticAMD", {64, 32, 256, 2048}},
        {"GenuineTMx86", {64, 32, 256, 2048}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.VendorId);
        TRecordedCpu cpu;
        TCpuProbesOverride useCpu(cpu);
        RecordProcessor(cpu, {.VendorId = c.VendorId,
                              .MaxStandardLeaf = 2,
                              .Signature = 0x6F6,
                              .MaxExtendedLeaf = 0x80000006});
        cpu.Record(2, {{0x665B5001, 0x25, 0, 0x007B7040}});
        cpu.Record(0x80000005, {{0, 0, 0x20000000, 0x40000000}});
        cpu.Record(0x80000006, {{0, 0, 0x01000000, 0}});
        IdentifyProcessor();
        EXPECT_EQ(CacheSizes(), c.Expected);
    }
}

} // namespace
