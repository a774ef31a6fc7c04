/*
 * Checks RunsUnderHypervisor and TimeStampCounterInvariant, first on recorded processors and then
 * on the one that runs the tests. The recorded cases fill the fixture's Cpu and call both
 * functions directly, with no IdentifyProcessor before them. The last test has no fixture and so
 * no override, which lets it compare the real answers with the kernel's flags.
 */
#include "cpuid/MachineFeatures.h"

#include <gtest/gtest.h>

#include "ProcessorRecords.h"

#include <fstream>
#include <sstream>

namespace {

constexpr std::uint32_t Bit(unsigned n) {
    return 1u << n;
}

struct MachineFeaturesTest : RecordedProcessorTest {};

TEST_F(MachineFeaturesTest, HypervisorAndInvariantCounterFromTheirBits) {
    struct TCase {
        const char* What;
        TProcessorRecord Record;
        std::uint32_t PowerManagementEdx;
        bool Hypervisor, Invariant;
    };
    // The fourth value of a record is ECX of leaf 1, whose bit 31 reports a hypervisor. The sixth
    // is the maximum extended leaf, which must reach 0x80000007 before bit 8 of its EDX counts.
    // The bare metal case sets the neighbouring bit 7 instead.
    const TCase cases[] = {
        {"a guest with an invariant counter",
         {"AuthenticAMD", 0x10, 0x00830F10, Bit(31), 0, 0x80000020, 0},
         Bit(8),
         true,
         true},
        {"bare metal, counter not invariant",
         {"GenuineIntel", 0x0A, 0x000006F6, 0, 0, 0x80000008, 0},
         Bit(7),
         false,
         false},
        // The leaf's bits are not read where the processor has not got the leaf.
        {"no power management leaf",
         {"GenuineIntel", 0x02, 0x00000F29, 0, 0, 0x80000004, 0},
         Bit(8),
         false,
         false},
        {"no standard feature leaf", {"GenuineIntel", 0, 0, Bit(31), 0, 0, 0}, 0, false, false},
    };
    for (const TCase& c : cases) {
        RecordProcessor(Cpu, c.Record);
        Cpu.Record(0x80000007, {{0, 0, 0, c.PowerManagementEdx}});
        EXPECT_EQ(RunsUnderHypervisor(), c.Hypervisor) << c.What;
        EXPECT_EQ(TimeStampCounterInvariant(), c.Invariant) << c.What;
    }
}

TEST_F(MachineFeaturesTest, NothingWithoutCpuid) {
    RecordProcessor(Cpu, {"AuthenticAMD", 0x10, 0x00830F10, Bit(31), 0, 0x80000020, 0});
    Cpu.Record(0x80000007, {{0, 0, 0, Bit(8)}});
    // Both bits are set as for the guest above, so only the lack of CPUID can turn the answers
    // false.
    Cpu.HasCpuid = false;
    EXPECT_FALSE(RunsUnderHypervisor());
    EXPECT_FALSE(TimeStampCounterInvariant());
}

// The kernel reads the same bits: its flags for this processor agree.
TEST(MachineFeaturesOfThisProcessor, AgreeWithTheKernelsFlags) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // Leaves the first flags line in line. If the file cannot be opened, line stays empty and the
    // test is skipped.
    while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
    }
    if (line.empty())
        GTEST_SKIP() << "no processor flags in /proc/cpuinfo";
    std::istringstream words(line);
    bool hypervisor = false, nonstop = false;
    for (std::string word; words >> word;) {
        hypervisor = hypervisor || word == "hypervisor";
        nonstop = nonstop || word == "nonstop_tsc";
    }
    EXPECT_EQ(RunsUnderHypervisor(), hypervisor);
    EXPECT_EQ(TimeStampCounterInvariant(), nonstop);
}

} // namespace
