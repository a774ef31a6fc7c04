/*
 * Checks the text that describes a processor: name, identification, clock rate and counts of
 * threads, cores and packages. A case gives register values and a pretend set of processors;
 * Describe records them in a fake CPUID and fake processor threads, then has the text composed
 * with a fixed clock rate and a chosen decimal separator. The same recorded state then serves to
 * check the text without the clock. Further tests cover errors from the clock and the thread
 * probe, and the table of model names by itself.
 */
#include "RecordedLeaves.h"
#include "platform/KestleError.h"
#include "sysinfo/CpuDescription.h"
#include "tests/support/FakeProcessorThreads.h"
#include "tests/support/FakeUserLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// Packs the fields as CPUID leaf 1 returns them in EAX: Signature(0, 6, 8, 6) is 0x686 and
// Signature(0, 15, 1, 3, 1, 4) is 0x140F13. Nothing is masked, so a value too large for its field,
// such as a model above 15, would spill into the next one; the high part of a model goes into
// extendedModel.
constexpr std::uint32_t Signature(std::uint32_t type, std::uint32_t family, std::uint32_t model,
                                  std::uint32_t stepping, std::uint32_t extendedFamily = 0,
                                  std::uint32_t extendedModel = 0) {
    return extendedFamily << 20 | extendedModel << 16 | type << 12 | family << 8 | model << 4 |
           stepping;
}

// Leaf 4 holds the number of cores less one in the top six bits of EAX, so 2 cores give
// 0x04000000. The argument must be 1 to 64: 0 would wrap around and give the same bits as 64.
constexpr std::uint32_t CoresInLeaf4(std::uint32_t cores) {
    return (cores - 1) << 26;
}

// The defaults make a complete case: one GenuineIntel processor with leaf 1 as its highest, no
// brand, no multithreading and a 1000.0 MHz clock. A case names just the fields in which it
// differs, in the order declared here, as designated initializers require.
struct TDescriptionCase {
    const char* Name;
    std::string_view VendorId = "GenuineIntel";
    // With 0, leaf 1 is out of reach and the text has neither name nor identification, even if a
    // brand is recorded: just ", 1000.0 MHz" remains.
    std::uint32_t HighestLeaf = 1;
    // The expected texts join the extended parts as digits instead of adding them: extended family
    // 1 with family 15 reads "01F", 17 with 15 reads "11F", and extended model 4 with model 1
    // reads "41".
    std::uint32_t Signature = 0;
    // No brand and a blank brand differ. Without one, the name comes from the model table, or is
    // left out together with its parentheses. A brand that is empty after trimming still counts as
    // the name, so the text starts with " (GenuineIntel" although the table knows the model.
    std::optional<std::string_view> Brand = {};
    std::uint32_t HighestExtendedLeaf = 0;
    bool MultiThread = false;
    std::uint32_t PerPackage = 0;
    // Decides the core count for vendors other than AMD. The CentaurHauls case has 2 cores here
    // and 4 in leaf 0x80000008, and expects 2.
    std::uint32_t Leaf4Eax = 0;
    // The low byte of ECX in leaf 0x80000008 is the number of cores less one. It decides for
    // AuthenticAMD: the Athlon case has 1 here, so 2 cores, against 4 in leaf 4.
    std::uint32_t AddressSizesEcx = 0;
    unsigned Processors = 1; // online
    std::optional<unsigned> UsableProcessors = {};
    // Needed where the leaves promise more threads than cores. With PerPackage 2 and a single
    // core, IDs 0 and 1 are two threads of that core, hence "2 logical CPUs, 1 physical CPUs".
    std::vector<std::uint32_t> ApicIds = {};
    double ClockHz = 1e9;
    const char* Separator = ".";
    std::string Expected;
};

// GoogleTest prints the parameter of a failed case through this operator; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TDescriptionCase& c) {
    return out << c.Name;
}

// A recorded processor on a pretend machine, described with a fixed clock.
class DescriptionFixture {
protected:
    // Sets every leaf and thread setting from the case before the text is composed, and leaves
    // them in Cpu and Threads, so that a test can ask for another text about the same machine
    // afterwards.
    std::string Describe(const TDescriptionCase& c) {
        Cpu.Record(0, {VendorAnswer(c.HighestLeaf, c.VendorId)});
        Cpu.Record(1, {{c.Signature, LogicalPerPackage(c.PerPackage), 0,
                        c.MultiThread ? MultiThreadFlag : 0}});
        Cpu.Record(4, {{c.Leaf4Eax, 0, 0, 0}});
        std::uint32_t highestExtended = c.HighestExtendedLeaf;
        if (c.Brand) {
            RecordBrand(Cpu, *c.Brand);
            // The brand is spread over leaves 0x80000002 to 0x80000004, so a processor with a
            // brand must report at least the last of them. A case that asks for 0x80000008 keeps
            // its higher value.
            highestExtended = std::max<std::uint32_t>(highestExtended, 0x80000004);
        }
        Cpu.Record(0x80000000, {{highestExtended, 0, 0, 0}});
        Cpu.Record(0x80000008, {{0, 0, c.AddressSizesEcx, 0}});
        Threads.Processors = c.Processors;
        Threads.UsableProcessors = c.UsableProcessors;
        Threads.ApicIds = c.ApicIds;
        const TFakeUserLocale locale(c.Separator);
        return CpuDescriptionText({[&] { return c.ClockHz; }, Threads, locale});
    }

    TRecordedCpu Cpu;
    // Declared after Cpu because it refers to it: the override starts once Cpu exists and ends
    // before Cpu is destroyed.
    TCpuProbesOverride UseRecorded{Cpu};
    TFakeProcessorThreads Threads;
};

// DescriptionFixture is deliberately no ::testing::Test itself. TestWithParam already brings that
// base, and a second copy would make its members ambiguous.
class CpuDescriptionTest : public DescriptionFixture,
                           public ::testing::TestWithParam<TDescriptionCase> {};

TEST_P(CpuDescriptionTest, ComposesNameIdentificationClockAndTopology) {
    const std::string& expected = GetParam().Expected;
    // Has to run before CpuMachineText below, which describes the processor and threads that this
    // call recorded.
    EXPECT_EQ(Describe(GetParam()), expected);
    // The machine: the same description without its clock.
    const auto megahertz = expected.find(" MHz");
    // Searches backwards from " MHz" for the comma and space that open the clock part. The space
    // matters: in ", 798,7 MHz" the decimal comma is passed over and the search ends at position
    // 0.
    const auto clock = expected.rfind(", ", megahertz);
    // Cuts from that comma to the end of " MHz". "stepping 9), 2793.4 MHz, 2 logical CPUs" becomes
    // "stepping 9), 2 logical CPUs", and a text that consists of the clock alone becomes empty.
    EXPECT_EQ(CpuMachineText(Threads),
              expected.substr(0, clock) + expected.substr(megahertz + std::string(" MHz").size()));
}

constexpr std::string_view FullBrand = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";
// Three leaves of four 4-byte registers hold 48 bytes, so this brand fills them with no room for a
// closing zero. A shorter text would no longer test that reading stops at the end of the
// registers.
static_assert(FullBrand.size() == 48);

// The topology cases turn on how many processors are online. If the leaves promise more, the
// counts shrink to fit: 3 processors of a 15-core package give "3 CPU cores, 1 physical CPUs", and
// a single processor gets no counts at all. Trimming removes spaces and control bytes such as 0x1F
// from a brand but keeps 0xA0, which a comparison of signed characters would take for a control
// byte. The lambda at the end makes Name part of the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CpuDescriptionTest,
    ::testing::Values(
        TDescriptionCase{.Name = "TableNameWithoutBrand",
                         .Signature = Signature(0, 6, 8, 6),
                         .ClockHz = 798.66e6,
                         .Expected = "Intel Pentium III [Coppermine] (GenuineIntel, type 0, family "
                                     "6, model 8, stepping 6), 798.7 MHz"},
        TDescriptionCase{.Name = "Family15TwoThreadsOfOneCore",
                         .HighestLeaf = 2,
                         .Signature = Signature(0, 15, 2, 9),
                         .MultiThread = true,
                         .PerPackage = 2,
                         .Processors = 2,
                         .ApicIds = {0, 1},
                         .ClockHz = 2793.41e6,
                         .Expected = "Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, "
                                     "model 02, stepping 9), 2793.4 MHz, 2 logical CPUs, 1 "
                                     "physical CPUs"},
        TDescriptionCase{
            .Name = "TrimmedBrandTwoCores",
            .HighestLeaf = 4,
            .Signature = Signature(0, 6, 15, 6),
            .Brand = "  Intel(R) Core(TM)2 CPU",
            .MultiThread = true,
            .PerPackage = 2,
            .Leaf4Eax = CoresInLeaf4(2),
            .Processors = 2,
            .ClockHz = 2400.02e6,
            .Expected = "Intel(R) Core(TM)2 CPU (GenuineIntel, type 0, family 6, model "
                        "F, stepping 6), 2400.0 MHz, 2 CPU cores, 1 physical CPUs"},
        TDescriptionCase{.Name = "NoStandardLeaves",
                         .HighestLeaf = 0,
                         .Brand = "Never read",
                         .Expected = ", 1000.0 MHz"},
        TDescriptionCase{.Name = "TwoSingleThreadPackages",
                         .Signature = Signature(0, 6, 8, 6),
                         .Processors = 2,
                         .Expected = "Intel Pentium III [Coppermine] (GenuineIntel, type 0, family "
                                     "6, model 8, stepping 6), 1000.0 MHz, 2 physical CPUs"},
        TDescriptionCase{.Name = "ExtendedFamilyHasNoTableName",
                         .Signature = Signature(0, 15, 1, 3, 1, 4),
                         .Expected = "GenuineIntel, type 0, family 01F, model 41, stepping 3, "
                                     "1000.0 MHz"},
        TDescriptionCase{.Name = "ModelInCapitalHex",
                         .Signature = Signature(0, 6, 13, 8),
                         .Expected = "Intel Pentium M [Dothan] (GenuineIntel, type 0, family 6, "
                                     "model D, stepping 8), 1000.0 MHz"},
        TDescriptionCase{.Name = "ModelWithoutTableEntry",
                         .Signature = Signature(3, 6, 12, 1),
                         .Expected = "GenuineIntel, type 3, family 6, model C, stepping 1, 1000.0 "
                                     "MHz"},
        TDescriptionCase{.Name = "OtherVendorCountedByLeaf4",
                         .VendorId = "CentaurHauls",
                         .HighestLeaf = 4,
                         .Signature = Signature(0, 6, 9, 8),
                         .Brand = "VIA Nehemiah",
                         .HighestExtendedLeaf = 0x80000008,
                         .MultiThread = true,
                         .PerPackage = 2,
                         .Leaf4Eax = CoresInLeaf4(2),
                         .AddressSizesEcx = 3,
                         .Processors = 2,
                         .Expected = "VIA Nehemiah (CentaurHauls, type 0, family 6, model 9, "
                                     "stepping 8), 1000.0 MHz, 2 CPU cores, 1 physical CPUs"},
        TDescriptionCase{
            .Name = "AmdCountedByLeaf80000008",
            .VendorId = "AuthenticAMD",
            .HighestLeaf = 5,
            .Signature = Signature(0, 15, 11, 1, 0, 2),
            .Brand = "AMD Athlon(tm) 64 X2 Dual Core Processor 4200+",
            .HighestExtendedLeaf = 0x80000008,
            .MultiThread = true,
            .PerPackage = 2,
            .Leaf4Eax = CoresInLeaf4(4),
            .AddressSizesEcx = 1,
            .Processors = 2,
            .Expected = "AMD Athlon(tm) 64 X2 Dual Core Processor 4200+ (AuthenticAMD, "
                        "type 0, family 00F, model 2B, stepping 1), 1000.0 MHz, 2 CPU "
                        "cores, 1 physical CPUs"},
        TDescriptionCase{.Name = "BrandEmptyAfterTrimming",
                         .Signature = Signature(0, 6, 8, 6),
                         .Brand = " \t\x01  ",
                         .Expected = " (GenuineIntel, type 0, family 6, model 8, stepping 6), "
                                     "1000.0 MHz"},
        TDescriptionCase{.Name = "BrandOfAll48Bytes",
                         .Signature = Signature(0, 6, 8, 6),
                         .Brand = FullBrand,
                         .Expected = std::string(FullBrand) +
                                     " (GenuineIntel, type 0, family 6, model 8, stepping 6), "
                                     "1000.0 MHz"},
        TDescriptionCase{.Name = "BrandEndsAtItsFirstZeroByte",
                         .Signature = Signature(0, 6, 8, 6),
                         .Brand = std::string_view("Short\0Ignored", 13),
                         .Expected = "Short (GenuineIntel, type 0, family 6, model 8, stepping 6), "
                                     "1000.0 MHz"},
        TDescriptionCase{.Name = "TrimmingKeepsBytesAbove127",
                         .Signature = Signature(0, 6, 8, 6),
                         .Brand = "\x1f \xA0Name",
                         .Expected = "\xA0Name (GenuineIntel, type 0, family 6, model 8, stepping "
                                     "6), 1000.0 MHz"},
        TDescriptionCase{.Name = "LocaleDecimalSeparator",
                         .HighestLeaf = 0,
                         .ClockHz = 798.66e6,
                         .Separator = ",",
                         .Expected = ", 798,7 MHz"},
        TDescriptionCase{.Name = "FewerProcessorsThanTheCountsPromise",
                         .HighestLeaf = 4,
                         .Signature = Signature(0, 6, 15, 6),
                         .MultiThread = true,
                         .PerPackage = 4,
                         .Leaf4Eax = CoresInLeaf4(2),
                         .Processors = 2,
                         .ApicIds = {0, 1},
                         .Expected = "GenuineIntel, type 0, family 6, model F, stepping 6, 1000.0 "
                                     "MHz, 2 logical CPUs, 1 CPU cores, 1 physical CPUs"},
        // A virtual machine of 3 processors whose leaves tell of 15 cores.
        TDescriptionCase{
            .Name = "FewerProcessorsThanOnePackageHasCores",
            .VendorId = "AuthenticAMD",
            .Signature = Signature(0, 15, 0, 1, 17),
            .Brand = "AMD EPYC",
            .HighestExtendedLeaf = 0x80000008,
            .MultiThread = true,
            .PerPackage = 15,
            .AddressSizesEcx = 14,
            .Processors = 3,
            .Expected = "AMD EPYC (AuthenticAMD, type 0, family 11F, model 00, stepping "
                        "1), 1000.0 MHz, 3 CPU cores, 1 physical CPUs"},
        // Pinned to 3 of its 15 processors, as with taskset -c 0-2.
        TDescriptionCase{
            .Name = "AffinityLeavesTheCountsAlone",
            .VendorId = "AuthenticAMD",
            .Signature = Signature(0, 15, 0, 1, 17),
            .Brand = "AMD EPYC",
            .HighestExtendedLeaf = 0x80000008,
            .MultiThread = true,
            .PerPackage = 15,
            .AddressSizesEcx = 14,
            .Processors = 15,
            .UsableProcessors = 3,
            .Expected = "AMD EPYC (AuthenticAMD, type 0, family 11F, model 00, stepping "
                        "1), 1000.0 MHz, 15 CPU cores, 1 physical CPUs"},
        TDescriptionCase{.Name = "OneProcessorHasNoSuffix",
                         .HighestLeaf = 2,
                         .Signature = Signature(0, 15, 2, 9),
                         .MultiThread = true,
                         .PerPackage = 2,
                         .Processors = 1,
                         .ApicIds = {1},
                         .Expected = "Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, "
                                     "model 02, stepping 9), 1000.0 MHz"}),
    [](const auto& instance) { return std::string(instance.param.Name); });

class CpuDescriptionFailureTest : public DescriptionFixture, public ::testing::Test {};

// Fills the leaves by hand, since Describe offers no way to pass a clock that throws. Leaf
// 0x80000000 is left unrecorded and answers zeros, so no brand is available.
TEST_F(CpuDescriptionFailureTest, ErrorsOfTheClockAndTheProbePassUnchanged) {
    Cpu.Record(0, {VendorAnswer(1, "GenuineIntel")});
    // Two threads per package with leaf 1 as the highest leaf: the registers alone do not tell
    // whether two processors share a core, so the threads have to be probed.
    Cpu.Record(1, {{Signature(0, 15, 2, 9), LogicalPerPackage(2), 0, MultiThreadFlag}});
    const TFakeUserLocale locale(".");
    const auto failingClock = []() -> double { throw KestleError("clock"); };
    EXPECT_THAT(
        [&] {
            CpuDescriptionText({failingClock, Threads, locale});
        },
        ::testing::ThrowsMessage<KestleError>(::testing::StrEq("clock")));

    // With a second processor online the probe is needed, and its wait is made to run out. The
    // clock works this time, so the error cannot come from there.
    Threads.Processors = 2;
    Threads.WaitRunsOut = true;
    EXPECT_THROW(CpuDescriptionText({[] { return 1e9; }, Threads, locale}), KestleError);
    // Handles opened for the probe must be closed on the failing path too.
    EXPECT_EQ(Threads.OpenHandles, 0);
}

// Looks up the table directly, with neighbours of known entries as the counterexamples: Intel
// family 5 has a name for model 2 but an empty one for model 3.
TEST(CpuModelNameTest, MatchesVendorFamilyAndModelExactly) {
    struct TCase {
        const char* VendorId;
        std::uint32_t Family;
        std::uint32_t Model;
        const char* Name;
    };
    // The vendor is part of the key: family 15, model 5 has a name for AuthenticAMD and none for
    // GenuineIntel. It must match to the letter, so a lower-case spelling or a trailing space
    // finds nothing. Family 31 with model 65 is 0x1F with 0x41, the joined numbers of the
    // extended-family case above.
    const TCase cases[] = {
        {"GenuineIntel", 4, 0, "Intel 486 DX"},
        {"GenuineIntel", 4, 1, "Intel 486 DX"},
        {"GenuineIntel", 4, 6, ""},
        {"GenuineIntel", 5, 2, "Intel Pentium"},
        {"GenuineIntel", 5, 3, ""},
        {"GenuineIntel", 6, 10, "Intel Pentium III Xeon"},
        {"GenuineIntel", 6, 12, ""},
        {"GenuineIntel", 15, 4, "Pentium 4 [Prescott]"},
        {"GenuineIntel", 15, 5, ""},
        {"GenuineIntel", 31, 65, ""},
        {"GenuineIntel", 7, 0, ""},
        {"AuthenticAMD", 4, 15, "AMD Am5x86-WB"},
        {"AuthenticAMD", 5, 0, "AMD K5/SSA5"},
        {"AuthenticAMD", 5, 3, "AMD K5"},
        {"AuthenticAMD", 5, 13, "AMD K6-2+ / K6-III+"},
        {"AuthenticAMD", 6, 5, ""},
        {"AuthenticAMD", 15, 5, "AMD Athlon 64 FX / Opteron"},
        {"AuthenticAMD", 6, 8, "AMD Athlon [Thoroughbred]"},
        {"CentaurHauls", 6, 8, ""},
        {"genuineintel", 6, 8, ""},
        {"GenuineIntel ", 6, 8, ""},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all wrong entries,
    // identified by the key printed with them.
    for (const TCase& c : cases)
        EXPECT_EQ(CpuModelName(c.VendorId, c.Family, c.Model), c.Name)
            << c.VendorId << " " << c.Family << " " << c.Model;
}

} // namespace
