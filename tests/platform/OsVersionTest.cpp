/*
 * Checks how a kernel release and the text of an os-release file turn into a TOsVersionInfo. The
 * table tests feed LinuxVersionInfo fixed strings, so this machine has no part in them; the last
 * test compares SystemOsVersion with what uname reports.
 */
#include "platform/OsVersion.h"
#include "platform/linux/SystemServices.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {

TEST(LinuxVersionInfoTest, NumbersComeFromTheLeadOfTheKernelRelease) {
    struct TCase {
        const char* Release;
        std::uint32_t Major, Minor, Patch;
    };
    // Reading stops at the first part that is no number, and what is left stays 0: "4.9" gives 4,
    // 9, 0. A first number beyond 32 bits gives 0 for all three.
    const TCase cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"6.18.44-fc-v4990", 6, 18, 44},
        {"5.15.167.4-microsoft-standard-WSL2", 5, 15, 167},
        {"4.9", 4, 9, 0},
        {"3", 3, 0, 0},
        {"", 0, 0, 0},
        {"rolling", 0, 0, 0},
        {"99999999999.1.2", 0, 0, 0},
    };
    for (const TCase& c : cases) {
        const TOsVersionInfo info = LinuxVersionInfo(c.Release, "");
        EXPECT_EQ(info.PlatformId, OsPlatformLinux);
        EXPECT_EQ(info.MajorVersion, c.Major) << c.Release;
        EXPECT_EQ(info.MinorVersion, c.Minor) << c.Release;
        EXPECT_EQ(info.BuildNumber, c.Patch) << c.Release;
        EXPECT_EQ(info.ServicePack, c.Release);
    }
}

TEST(LinuxVersionInfoTest, NamesTheDistributionFromOsRelease) {
    struct TCase {
        const char* OsRelease;
        const char* Name;
    };
    // PRETTY_NAME wins even over an earlier NAME, unless it is empty. A key must match from the
    // start of its line, so "# PRETTY_NAME" and XPRETTY_NAME are passed over.
    const TCase cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION_ID=40\n", "Fedora"},
        {"NAME='Arch Linux'\n", "Arch Linux"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ now\"\n", "Say \"hi\" \\ now"},
        {"# PRETTY_NAME=\"commented\"\nXPRETTY_NAME=x\nNAME=Alpine\n", "Alpine"},
        {"PRETTY_NAME=\"\"\nNAME=\"Plain\"\n", "Plain"},
        {"", "Linux"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LinuxVersionInfo("6.1.0", c.OsRelease).SystemName, c.Name) << c.OsRelease;
}

TEST(SystemOsVersionTest, ReportsTheRunningKernel) {
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    const TOsVersionInfo info = SystemOsVersion().Read();
    EXPECT_EQ(info.ServicePack, system.release);
    EXPECT_EQ(info.PlatformId, OsPlatformLinux);
    EXPECT_GE(info.MajorVersion, 2u);
    EXPECT_FALSE(info.SystemName.empty());
}

} // namespace
