/*
 * Checks the one-line texts that describe the operating system, the processor features, the
 * program version, the compiler and the build switches. The system description and the feature
 * list are compared with tables of made-up input, the former through a version source that hands
 * back a stored record or raises an error. Other tests ask the running system, and those that need
 * its services call UseThisSystem before they ask for the text.
 */
#include "sysinfo/EnvironmentTexts.h"
#include "platform/KestleError.h"
#include "platform/OsCall.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/ThisSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/utsname.h>

namespace {

using ::testing::MatchesRegex;

class TFixedOsVersion final : public IOsVersionSource {
public:
    explicit TFixedOsVersion(TOsVersionInfo info) : Info(std::move(info)) {}
    TOsVersionInfo Read() const override { return Info; }

private:
    TOsVersionInfo Info;
};

class TFailingOsVersion final : public IOsVersionSource {
public:
    // There is no return statement, so this relies on RaiseOsError leaving by an exception.
    TOsVersionInfo Read() const override { RaiseOsError(ENOSYS); }
};

TEST(OsDescriptionTextTest, NamesTheWindowsVersionsOfTheTable) {
    struct TCase {
        std::uint32_t Platform, Major, Minor, Build;
        const char* ServicePack;
        const char* Expected;
    };
    // Platform 2 is written as NT and 1 as 9x. A version outside the table keeps its numbers but
    // has an empty name, so the text starts with a space, and the space before the service pack
    // stays even when that is empty. Build numbers are printed whole, 67766446 and not its low 16
    // bits 2222, and as signed values, so 0xFFFFFFFF becomes -1.
    const TCase cases[] = {
        {2, 3, 51, 1057, "Service Pack 5", "Windows NT 3.51 (NT.3.51.1057) Service Pack 5"},
        {2, 4, 0, 1381, "Service Pack 6", "Windows NT 4.0 (NT.4.0.1381) Service Pack 6"},
        {2, 5, 0, 2195, "Service Pack 4", "Windows 2000 (NT.5.0.2195) Service Pack 4"},
        {2, 5, 1, 2600, "Service Pack 2", "Windows XP (NT.5.1.2600) Service Pack 2"},
        {2, 5, 2, 3790, "", "Windows Server 2003 (NT.5.2.3790) "},
        {2, 6, 0, 6002, "Service Pack 2", "Windows Vista (NT.6.0.6002) Service Pack 2"},
        {2, 6, 1, 7601, "Service Pack 1", " (NT.6.1.7601) Service Pack 1"},
        {2, 4, 10, 0, "", " (NT.4.10.0) "},
        {1, 4, 0, 950, " C", "Windows 95 (9x.4.0.950)  C"},
        {1, 4, 10, 67766446, " A ", "Windows 98 (9x.4.10.67766446)  A "},
        {1, 4, 90, 73010104, "", "Windows Me (9x.4.90.73010104) "},
        {1, 5, 1, 0, "", " (9x.5.1.0) "},
        {2, 5, 1, 0xFFFFFFFF, "", "Windows XP (NT.5.1.-1) "},
    };
    for (const TCase& c : cases) {
        TOsVersionInfo info;
        info.PlatformId = c.Platform;
        info.MajorVersion = c.Major;
        info.MinorVersion = c.Minor;
        info.BuildNumber = c.Build;
        info.ServicePack = c.ServicePack;
        EXPECT_EQ(OsDescriptionText(TFixedOsVersion(info)), c.Expected);
    }
}

TEST(OsDescriptionTextTest, LinuxShowsTheDistributionAndTheKernel) {
    // PRETTY_NAME wins over NAME. The release is cut to its three numbers, 6.1.0, inside the
    // parentheses and follows in full where Windows has its service pack.
    const TOsVersionInfo info =
        LinuxVersionInfo("6.1.0-18-amd64", "NAME=\"Debian GNU/Linux\"\n"
                                           "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    EXPECT_EQ(OsDescriptionText(TFixedOsVersion(info)),
              "Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) 6.1.0-18-amd64");
}

TEST(OsDescriptionTextTest, AFailingVersionQueryRaises) {
    EXPECT_THROW(OsDescriptionText(TFailingOsVersion()), KestleError);
}

TEST(OsDescriptionTextTest, ThisSystemsDescriptionEndsInItsKernelRelease) {
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    UseThisSystem();
    const std::string text = OsDescriptionText();
    EXPECT_THAT(text, MatchesRegex(".+ \\(Linux\\.[0-9]+\\.[0-9]+\\.[0-9]+\\) .+"));
    EXPECT_THAT(text, ::testing::EndsWith(std::string(") ") + system.release));
}

TEST(CpuFeatureListTextTest, VendorNameThenTheSimdFeaturesInOrder) {
    struct TCase {
        TCpuVendor Vendor;
        TCpuFeatureSet Features;
        const char* Expected;
    };
    // The sets are listed out of order on purpose: the text has its own fixed order. CMOV, 3DNow,
    // MMXEXT, TSC and FPU are left out of it, and a vendor without listed features gets no
    // trailing space.
    const TCase cases[] = {
        {pvIntel, {pfSse3, pfSse2, pfSse, pfMmx}, "Intel MMX SSE SSE2 SSE3"},
        {pvUnknown, {}, "Unknown"},
        {pvAmd, {pfMmx, pfCmov, pf3DNow, pfMmxExt, pfTsc}, "AMD MMX"},
        {pvCentaur, {pfFpu, pfMmx, pfSse}, "Centaur (VIA) MMX SSE"},
        {pvIntel, {pfSse2}, "Intel SSE2"},
        {pvNatSemi, {pfMmx}, "National Semiconductor MMX"},
    };
    for (const TCase& c : cases) {
        TCpuIdentity identity{};
        identity.Vendor = c.Vendor;
        identity.Features = c.Features;
        EXPECT_EQ(CpuFeatureListText(identity), c.Expected);
    }
}

TEST(ProgramVersionTextTest, ReadsTheProgramsOwnVersionRecord) {
    // This test program carries the same record as the product.
    UseThisSystem();
    EXPECT_EQ(ProgramVersionText(), "1.8.1");
}

TEST(ProgramVersionTextTest, AFileWithoutVersionGivesZeros) {
    // A program without a version record, a missing file and an empty path all end in the same
    // zeros, and none of them raises.
    EXPECT_EQ(ProgramVersionText(KESTLE_PLAIN_PROGRAM), "0.0.0");
    EXPECT_EQ(ProgramVersionText("/nonexistent/program"), "0.0.0");
    EXPECT_EQ(ProgramVersionText(""), "0.0.0");
}

TEST(ToolchainNameTest, IsOneWordNamingTheCompilerAndItsVersion) {
    EXPECT_THAT(ToolchainName(), MatchesRegex("[A-Za-z]+[0-9]+"));
    // The major version of the compiler that builds this test must appear in the name, so the
    // tested unit has to be built by the same one.
    EXPECT_THAT(ToolchainName(), ::testing::HasSubstr(std::to_string(__GNUC__)));
}

TEST(BuildSettingsTextTest, ReportsTheChecksAndOptimisationOfThisBuild) {
    const char* optimisation = KESTLE_OPTIMISED_BUILD ? "O+" : "O-";
    const char* checks = KESTLE_SANITIZED_BUILD ? "R+ Q+ " : "R- Q- ";
    EXPECT_EQ(BuildSettingsText(), std::string(checks) + optimisation);
}

} // namespace
