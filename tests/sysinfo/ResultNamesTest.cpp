/*
 * Checks the names of the program's logs and saved report, and the caption of its window. A tuning
 * target, a processor identity, a version callback and an optional line offset go into
 * ComposeResultFileNames; the log names that come out go through ReadLogFileName, which must give
 * the offset back. OwnRoutinesFileName derives a further log name that has to stay readable in the
 * same way. Most cases use made-up identities, while two tests take the texts of the running
 * program with a recorded Pentium III in place of the processor.
 */
#include "sysinfo/ResultNames.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/SystemTexts.h"
#include "tests/support/RecordedMachine.h"
#include "tests/support/ThisSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

namespace {

// The two spaces after "Tool" belong to the text and must come through unchanged in the composed
// captions.
constexpr const char* DesignedCaption = "Kestle B & V Tool  for Tarnwick Version 1.8.1";

// Fields other than these three stay zero.
TCpuIdentity Identity(TCpuVendor vendor, std::uint8_t family, std::uint8_t model) {
    TCpuIdentity identity{};
    identity.Vendor = vendor;
    identity.Family = family;
    identity.Model = model;
    return identity;
}

// A target that names a processor stands alone: ttDothan gives "Dothan" even with an AMD identity.
// The blended targets and the RTL replacement add vendor, family and model, as in
// "Blended_SSE2_Intel_F15_M4". Family and model are 8-bit values that must appear as decimal
// numbers, not as characters, hence the case with 255.
TEST(ResultFileNamesTest, CarryTheVersionAndTheTargetText) {
    struct TCase {
        TTuningTarget Target;
        TCpuIdentity Identity;
        const char* TargetText;
    };
    const TCase cases[] = {
        {ttDothan, Identity(pvAmd, 15, 107), "Dothan"},
        {ttAmd64X2, Identity(pvAmd, 15, 107), "AMD_64X2"},
        {ttBlendedSse2, Identity(pvIntel, 15, 4), "Blended_SSE2_Intel_F15_M4"},
        {ttRtlReplacement, Identity(pvUnknown, 0, 0), "RTLReplacement_Unknown_F0_M0"},
        {ttBlendedMmx, Identity(pvCentaur, 6, 9), "Blended_MMX_Centaur (VIA)_F6_M9"},
        {ttBlendedIa32, Identity(pvCyrix, 255, 255), "Blended_IA32_Cyrix_F255_M255"},
    };
    for (const TCase& c : cases) {
        int versionReads = 0;
        const TResultFileNames names = ComposeResultFileNames(c.Target, c.Identity, [&] {
            ++versionReads;
            return std::string("1.8.1");
        });
        const std::string target = c.TargetText;
        EXPECT_EQ(names.ValidationFileName, "Kestle_1.8.1_Validation_" + target + ".txt");
        EXPECT_EQ(names.BenchmarkFileName, "Kestle_1.8.1_Benchmark_" + target + ".txt");
        EXPECT_EQ(names.ResultsFileName, "Kestle_1.8.1_Results_" + target + ".txt");
        // One read of the version for each of the three names; the counter starts again at 0 for
        // each case.
        EXPECT_EQ(versionReads, 3);
    }
}

// Offset 0 is a placement of its own and gives "_L0", whereas a missing offset gives no suffix.
// Code that took 0 for "not set" would fail the first case.
TEST(ResultFileNamesTest, LogsOfABlockAtALineOffsetCarryTheOffset) {
    const auto version = [] { return std::string("1.8.1"); };
    const TCpuIdentity zen3 = Identity(pvAmd, 25, 1);
    for (const auto& [offset, benchmark, validation] :
         {std::tuple{0u, "Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F25_M1_L0.txt",
                     "Kestle_1.8.1_Validation_Blended_SSE2_AMD_F25_M1_L0.txt"},
          std::tuple{16u, "Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F25_M1_L16.txt",
                     "Kestle_1.8.1_Validation_Blended_SSE2_AMD_F25_M1_L16.txt"},
          std::tuple{32u, "Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F25_M1_L32.txt",
                     "Kestle_1.8.1_Validation_Blended_SSE2_AMD_F25_M1_L32.txt"},
          std::tuple{48u, "Kestle_1.8.1_Benchmark_Blended_SSE2_AMD_F25_M1_L48.txt",
                     "Kestle_1.8.1_Validation_Blended_SSE2_AMD_F25_M1_L48.txt"}}) {
        const TResultFileNames names = ComposeResultFileNames(ttBlendedSse2, zen3, version, offset);
        EXPECT_EQ(names.BenchmarkFileName, benchmark);
        EXPECT_EQ(names.ValidationFileName, validation);
        // A saved report is no log: its proposed name stays.
        EXPECT_EQ(names.ResultsFileName, "Kestle_1.8.1_Results_Blended_SSE2_AMD_F25_M1.txt");
    }
    // The suffix also follows a target text that carries no family and model.
    EXPECT_EQ(ComposeResultFileNames(ttDothan, zen3, version, 32u).BenchmarkFileName,
              "Kestle_1.8.1_Benchmark_Dothan_L32.txt");
}

// Two answers must be kept apart: an empty result means the name is not a log's, while a result
// with an empty LineOffset means a log without a placement. The version 1.10.2 has a part of two
// digits, so a reader expecting single digits would fail. The names refused at the end include a
// report, a log without a target, text after ".txt" and spellings in the wrong case.
TEST(ResultFileNamesTest, LogNamesAreReadBackWithTheirLineOffset) {
    const auto version = [] { return std::string("1.10.2"); };
    const TCpuIdentity zen3 = Identity(pvAmd, 25, 1);
    for (const std::optional<unsigned> offset :
         {std::optional<unsigned>(), std::optional(0u), std::optional(16u), std::optional(48u)}) {
        const TResultFileNames names = ComposeResultFileNames(ttBlendedSse2, zen3, version, offset);
        for (const std::string& log : {names.BenchmarkFileName, names.ValidationFileName}) {
            const auto read = ReadLogFileName(log);
            // Stops the test here on an empty result, before the next line dereferences it.
            ASSERT_TRUE(read) << log;
            EXPECT_EQ(read->LineOffset, offset) << log;
        }
    }
    // Reading takes the number as it stands, so 7 is accepted although the names composed in these
    // tests use multiples of 16.
    EXPECT_EQ(ReadLogFileName("Kestle_1.8.1_Benchmark_Dothan_L7.txt")->LineOffset, 7u);
    // Without digits after it, "_L" marks no offset, but the name still reads as a log's.
    EXPECT_EQ(ReadLogFileName("Kestle_1.8.1_Validation_Dothan_Lx.txt")->LineOffset, std::nullopt);
    // Names the program gives no log.
    for (const char* other :
         {"Kestle_1.8.1_Results_Dothan.txt", "Kestle_1.8.1_Benchmark_Dothan (1).txt",
          "Kestle_1.8.1_Benchmark_Dothan_L32.txt.bak", "Kestle_1.8.1_Benchmark_.txt",
          "Kestle_1.8.1_Benchmark_Dothan.TXT", "kestle_1.8.1_Benchmark_Dothan.txt",
          "Kestle_x_Benchmark_Dothan.txt", "Kestle_.txt", "Kestle_1.8.1_Benchmark", "lab-pc.txt",
          ""})
        EXPECT_FALSE(ReadLogFileName(other)) << other;
}

// The logs of the loaded routines: beside those of the 24, their placement kept.
TEST(ResultFileNamesTest, OwnRoutinesLogsEndInOwnAfterTheLineOffset) {
    // "_Own" goes directly before ".txt", so "_L16.txt" becomes "_L16_Own.txt". The reader
    // therefore has to find the offset with and without that ending.
    const std::tuple<const char*, const char*, std::optional<unsigned>> logs[] = {
        {"Kestle_1.8.1_Benchmark_Dothan.txt", "Kestle_1.8.1_Benchmark_Dothan_Own.txt", {}},
        {"Kestle_1.8.1_Validation_Blended_SSE2_AMD_F26_M2_L16.txt",
         "Kestle_1.8.1_Validation_Blended_SSE2_AMD_F26_M2_L16_Own.txt", 16u},
    };
    for (const auto& [log, own, offset] : logs) {
        EXPECT_EQ(OwnRoutinesFileName(log), own);
        const auto read = ReadLogFileName(own);
        ASSERT_TRUE(read) << own;
        EXPECT_EQ(read->LineOffset, offset) << own;
        EXPECT_EQ(ReadLogFileName(log)->LineOffset, offset) << log;
    }
}

TEST(ResultFileNamesTest, AProgramWithoutVersionNamesZeros) {
    // The zeros come from the callback itself and are placed in the name like an ordinary version.
    const TResultFileNames names = ComposeResultFileNames(ttDothan, Identity(pvIntel, 6, 13),
                                                          [] { return std::string("0.0.0"); });
    EXPECT_EQ(names.BenchmarkFileName, "Kestle_0.0.0_Benchmark_Dothan.txt");
}

TEST(ResultFileNamesTest, ThisProgramsNamesUseItsVersionAndTarget) {
    // Made before the texts are asked for, so that CpuIdentity and TuningTarget already describe
    // the recorded processor. Its signature 0x686 holds family 6 and model 8, which gives "F6_M8",
    // and its features reach SSE but not SSE2, which gives "Blended_SSE".
    const TRecordedPentiumIII pentiumIII;
    const TResultFileNames names = UseThisSystem().ResultFileNames(std::nullopt);
    EXPECT_EQ(names.BenchmarkFileName, "Kestle_1.8.1_Benchmark_Blended_SSE_Intel_F6_M8.txt");
    EXPECT_EQ(names.ValidationFileName, "Kestle_1.8.1_Validation_Blended_SSE_Intel_F6_M8.txt");
    EXPECT_EQ(names.ResultsFileName, "Kestle_1.8.1_Results_Blended_SSE_Intel_F6_M8.txt");
}

// Three spaces divide the designed caption from the first bracket, with compiler and switches; the
// second bracket holds target and features, divided by " : ".
TEST(WindowCaptionTest, ExtendsTheDesignedCaption) {
    EXPECT_EQ(
        ComposeWindowCaption(DesignedCaption, "GCC12", "R- Q- O+", "Dothan", "Intel MMX SSE SSE2"),
        "Kestle B & V Tool  for Tarnwick Version 1.8.1   (GCC12 with R- Q- O+) (Dothan : "
        "Intel MMX SSE SSE2)");
}

TEST(WindowCaptionTest, DescribesThisBuildAndThisMachine) {
    const TRecordedPentiumIII pentiumIII;
    // A sanitizer build has the R and Q switches on and O off, so the expected text has to follow
    // the build that runs the test.
    const char* build = KESTLE_SANITIZED_BUILD ? "(GCC12 with R+ Q+ O-)" : "(GCC12 with R- Q- O+)";
    EXPECT_EQ(ComposeWindowCaption(DesignedCaption, UseThisSystem()),
              std::string("Kestle B & V Tool  for Tarnwick Version 1.8.1   ") + build +
                  " (Blended_SSE : Intel MMX SSE)");
}

} // namespace
