/*
 * Checks how ClassifyTuningTarget turns the global CpuIdentity into the global TuningTarget. The
 * first test writes CpuIdentity by hand, so processor detection stays out of it. The second starts
 * from raw CPUID values held by a recorded CPU and runs IdentifyProcessor before
 * ClassifyTuningTarget, because the classification works on what the identification has stored.
 * Both tests share these globals, so each case sets them anew before it looks at the result.
 */
#include <gtest/gtest.h>

#include "ProcessorRecords.h"

namespace {

// CMOV belongs to the lowest level: with the FPU alone the expected target is still
// ttRtlReplacement, not ttBlendedIa32.
constexpr TCpuFeatureSet Ia32{pfFpu, pfCmov};
constexpr TCpuFeatureSet Mmx{pfFpu, pfCmov, pfMmx};
constexpr TCpuFeatureSet Sse{pfFpu, pfCmov, pfMmx, pfSse};
constexpr TCpuFeatureSet Sse2{pfFpu, pfCmov, pfMmx, pfSse, pfSse2};
// SSE3 brings no blended target of its own: Intel 6/15 with this set is still expected to be
// ttBlendedSse2. It matters for AMD family 15, base model 11, where it decides between ttAmd64X2
// and ttAmd64.
constexpr TCpuFeatureSet Sse3{pfFpu, pfCmov, pfMmx, pfSse, pfSse2, pfSse3};

struct TClassificationCase {
    const char* Name;
    TCpuIdentity Identity;
    TTuningTarget Expected;
};

TEST(TuningTargetTest, ClassifiesByFeatureLevelThenByDesign) {
    // A known design wins over the feature level: Intel 6/13 is ttDothan even with no features at
    // all. Otherwise the feature level decides; SSE or SSE2 counts without the lower features,
    // while CMOV and MMX need the FPU. The vendor is part of the match, so family 6, model 13 from
    // AMD or Centaur falls back to a blended target.
    const TClassificationCase cases[] = {
        {"nothing", {}, ttRtlReplacement},
        {"FPU only", {.Features = {pfFpu}}, ttRtlReplacement},
        {"FPU and CMOV", {.Features = Ia32}, ttBlendedIa32},
        {"with MMX", {.Features = Mmx}, ttBlendedMmx},
        {"CMOV and MMX without FPU", {.Features = {pfCmov, pfMmx}}, ttRtlReplacement},
        {"SSE alone", {.Features = {pfSse}}, ttBlendedSse},
        {"SSE2 alone", {.Features = {pfSse2}}, ttBlendedSse2},
        {"SSE3 without SSE", {.Features = {pfFpu, pfCmov, pfSse3}}, ttBlendedIa32},
        {"Intel 6/15",
         {.Vendor = pvIntel, .Family = 6, .Model = 15, .Features = Sse3},
         ttBlendedSse2},
        {"Intel 6/13", {.Vendor = pvIntel, .Family = 6, .Model = 13, .Features = {}}, ttDothan},
        {"Intel 6/13 with SSE2",
         {.Vendor = pvIntel, .Family = 6, .Model = 13, .Features = Sse2},
         ttDothan},
        {"Intel 6/14", {.Vendor = pvIntel, .Family = 6, .Model = 14, .Features = Sse3}, ttYonah},
        {"Intel 15/0", {.Vendor = pvIntel, .Family = 15, .Model = 0, .Features = Sse}, ttNorthwood},
        {"Intel 15/1",
         {.Vendor = pvIntel, .Family = 15, .Model = 1, .Features = Sse2},
         ttNorthwood},
        {"Intel 15/2",
         {.Vendor = pvIntel, .Family = 15, .Model = 2, .Features = Sse2},
         ttNorthwood},
        {"Intel 15/3",
         {.Vendor = pvIntel, .Family = 15, .Model = 3, .Features = Sse3},
         ttBlendedSse2},
        {"Intel 15/4",
         {.Vendor = pvIntel, .Family = 15, .Model = 4, .Features = Sse2},
         ttBlendedSse2},
        {"Intel 15/5",
         {.Vendor = pvIntel, .Family = 15, .Model = 5, .Features = Sse2},
         ttBlendedSse2},
        {"Intel 15/6", {.Vendor = pvIntel, .Family = 15, .Model = 6, .Features = Sse3}, ttPresler},
        {"Intel 16/13",
         {.Vendor = pvIntel, .Family = 16, .Model = 13, .Features = Sse2},
         ttBlendedSse2},
        {"AMD 15, base model 11, SSE3",
         {.Vendor = pvAmd, .Family = 15, .Model = 75, .BaseModel = 11, .Features = Sse3},
         ttAmd64X2},
        {"AMD 15, base model 11, no SSE3",
         {.Vendor = pvAmd, .Family = 15, .Model = 75, .BaseModel = 11, .Features = Sse2},
         ttAmd64},
        {"AMD 15, base model 15, SSE3",
         {.Vendor = pvAmd, .Family = 15, .Model = 15, .BaseModel = 15, .Features = Sse3},
         ttAmd64},
        {"AMD 15 without features", {.Vendor = pvAmd, .Family = 15}, ttAmd64},
        {"AMD 16",
         {.Vendor = pvAmd, .Family = 16, .Model = 2, .BaseModel = 2, .Features = Sse3},
         ttBlendedSse2},
        {"AMD 6/13", {.Vendor = pvAmd, .Family = 6, .Model = 13, .Features = Mmx}, ttBlendedMmx},
        {"Centaur 6/13",
         {.Vendor = pvCentaur, .Family = 6, .Model = 13, .Features = Sse},
         ttBlendedSse},
        {"unknown 15/0",
         {.Vendor = pvUnknown, .Family = 15, .Model = 0, .Features = Sse2},
         ttBlendedSse2},
    };
    for (const TClassificationCase& c : cases) {
        CpuIdentity = c.Identity;
        // Just one row, Intel 15/6, expects ttPresler, so in the other rows a target that was left
        // unassigned shows up as a mismatch.
        TuningTarget = ttPresler; // classification starts afresh
        ClassifyTuningTarget();
        // Comparing through the name table makes a failure print target names instead of bare enum
        // numbers.
        EXPECT_EQ(TuningTargetNames[TuningTarget], TuningTargetNames[c.Expected]) << c.Name;
    }
}

using TuningTargetOfRecordedProcessorTest = RecordedProcessorTest;

// Constructed processors taken from signature to target, so that the
// adjusted family and model and the SSE test feed the classification.
TEST_F(TuningTargetOfRecordedProcessorTest, FollowsTheIdentification) {
    // CPUID leaf 1 EDX bits for FPU, CMOV, MMX, SSE and SSE2, the same features as in the set Sse2
    // above.
    constexpr std::uint32_t MmxSse2Edx =
        (1u << 0) | (1u << 15) | (1u << 23) | (1u << 25) | (1u << 26);
    struct TCase {
        const char* Name;
        TProcessorRecord Record;
        bool SseFaults;
        TTuningTarget Expected;
    };
    // The extended model counts for family 15 but not for family 6: 0x10F29 gives model 0x12 = 18
    // and misses ttNorthwood, while 0x106D1 stays model 13 and is ttDothan. Rows without a
    // VendorId rely on the record's default.
    const TCase cases[] = {
        {"Intel 0x106D1", {.Signature = 0x106D1, .StandardEdx = MmxSse2Edx}, false, ttDothan},
        {"Intel 0x106A5", {.Signature = 0x106A5, .StandardEdx = MmxSse2Edx}, false, ttBlendedSse2},
        {"Intel 0xF29", {.Signature = 0xF29, .StandardEdx = MmxSse2Edx}, false, ttNorthwood},
        {"Intel 0x10F29 (model 18)",
         {.Signature = 0x10F29, .StandardEdx = MmxSse2Edx},
         false,
         ttBlendedSse2},
        {"AMD 0x20F32 with SSE3",
         {.VendorId = "AuthenticAMD",
          .Signature = 0x20F32,
          .StandardEcx = 1,
          .StandardEdx = MmxSse2Edx},
         false,
         ttAmd64X2},
        {"SSE withdrawn", {.Signature = 0x6F6, .StandardEdx = MmxSse2Edx}, true, ttBlendedMmx},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordedCpu cpu;
        // Declared after cpu and therefore destroyed before it, so the override ends with each
        // case while its CPU still exists.
        TCpuProbesOverride useCpu(cpu);
        RecordProcessor(cpu, c.Record);
        cpu.SseFaults = c.SseFaults;
        IdentifyProcessor();
        ClassifyTuningTarget();
        EXPECT_EQ(TuningTargetNames[TuningTarget], TuningTargetNames[c.Expected]);
    }
}

} // namespace
