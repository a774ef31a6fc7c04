/*
 * Checks how logical processors, threads per core and cores per package are worked out from
 * recorded CPUID leaves and fake processor threads. The leaves give a first count; where they
 * report more logical processors than cores, a probe reads the APIC identifier on each processor,
 * and an odd one shows that second threads are in use. The first half drives the AMD and Intel
 * methods through tables of cases, including a restricted affinity. The rest calls the probe
 * directly and checks its pinning, its failures and that its handles are closed.
 */
#include "RecordedLeaves.h"
#include "platform/KestleError.h"
#include "sysinfo/CpuTopology.h"
#include "tests/support/FakeProcessorThreads.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The field holds the count less 1 in six bits, so 8 cores give 7 << 26 = 0x1C000000. The count
// must lie between 1 and 64; 0 would wrap round and read as 64.
constexpr std::uint32_t CoresInLeaf4(std::uint32_t cores) {
    return (cores - 1) << 26;
}

// One machine as its leaves and threads describe it, followed by the result expected from the
// chosen method.
struct TTopologyCase {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* Name;
    bool AmdMethod;
    // Leaves above this one are recorded all the same, but the method must not use them.
    std::uint32_t HighestLeaf;
    bool MultiThread;
    std::uint32_t PerPackage; // leaf 1 EBX bits 16-23
    std::uint32_t Leaf4Eax;   // cores in bits 26-31, less 1
    std::uint32_t HighestExtendedLeaf;
    std::uint32_t AddressSizesEcx; // leaf 0x80000008: cores in bits 0-7, less 1
    // Serves both as the number the fake threads report and as the expected count of logical
    // processors.
    unsigned Processors;
    std::vector<std::uint32_t> ApicIds;
    std::uint32_t ThreadsPerCore;
    std::uint32_t CoresPerPackage;
    // 0 means that the leaves alone settle the matter and no probe thread may be created.
    unsigned ProbeThreads;
};

// Makes a failure message show the case's name instead of the raw bytes of the structure.
std::ostream& operator<<(std::ostream& out, const TTopologyCase& c) {
    return out << c.Name;
}

class TopologyMethodTest : public ::testing::TestWithParam<TTopologyCase> {};

TEST_P(TopologyMethodTest, CountsAsTheLeavesAndTheProbeTell) {
    const TTopologyCase& c = GetParam();
    TRecordedCpu cpu;
    cpu.Record(0, {{c.HighestLeaf, 0, 0, 0}});
    cpu.Record(1, {{0, LogicalPerPackage(c.PerPackage), 0, c.MultiThread ? MultiThreadFlag : 0}});
    cpu.Record(4, {{c.Leaf4Eax, 0, 0, 0}});
    // With 0x80000007 here, the core count in leaf 0x80000008 is out of reach:
    // "AmdWithoutCoreLeaf" records 3 there, meaning 4 cores, and still expects 1.
    cpu.Record(0x80000000, {{c.HighestExtendedLeaf, 0, 0, 0}});
    cpu.Record(0x80000008, {{0, 0, c.AddressSizesEcx, 0}});
    const TCpuProbesOverride useRecorded(cpu);
    TFakeProcessorThreads threads;
    threads.Processors = c.Processors;
    threads.ApicIds = c.ApicIds;

    // Starts from values that no case expects, so a field the method forgets to set is noticed.
    TCpuTopology topology{99, 99, 99};
    if (c.AmdMethod)
        DetectAmdTopology(topology, threads);
    else
        DetectIntelTopology(topology, threads);

    EXPECT_EQ(topology.LogicalProcessors, c.Processors);
    EXPECT_EQ(topology.ThreadsPerCore, c.ThreadsPerCore);
    EXPECT_EQ(topology.CoresPerPackage, c.CoresPerPackage);
    EXPECT_EQ(threads.Created, c.ProbeThreads);
}

constexpr bool Amd = true;
constexpr bool Intel = false;

// In "IntelOneCoreTwoThreadsInUse" the highest leaf is 2, so the 8 cores in leaf 4 are ignored and
// 1 core remains; 2 logical processors exceed it, the probe runs, and identifier 1 confirms 2
// threads. In "AmdTwoThreadsPerCoreInUse" ECX 1 means 2 cores and 4 / 2 gives 2 threads, confirmed
// by identifiers 1 and 3. In "AmdFewerLogicalThanCores" 2 does not exceed 4 cores, so there is 1
// thread per core and no probe.
INSTANTIATE_TEST_SUITE_P(
    Cases, TopologyMethodTest,
    ::testing::Values(
        TTopologyCase{"IntelSingleCoreWithoutMultiThreadFlag",
                      Intel,
                      5,
                      false,
                      0,
                      CoresInLeaf4(1),
                      0,
                      0,
                      1,
                      {},
                      1,
                      1,
                      0},
        TTopologyCase{
            "IntelTwoCoresOfOneThread", Intel, 5, true, 2, CoresInLeaf4(2), 0, 0, 2, {}, 1, 2, 0},
        TTopologyCase{"IntelOneCoreTwoThreadsInUse",
                      Intel,
                      2,
                      true,
                      2,
                      CoresInLeaf4(8),
                      0,
                      0,
                      2,
                      {0, 1},
                      2,
                      1,
                      2},
        TTopologyCase{"IntelSecondThreadDisabled", Intel, 2, true, 2, 0, 0, 0, 1, {0}, 1, 1, 1},
        TTopologyCase{
            "IntelTwoPackagesWithEvenIdsOnly", Intel, 2, true, 2, 0, 0, 0, 2, {0, 6}, 1, 1, 2},
        TTopologyCase{"IntelReadsLeaf4EvenWithoutMultiThreadFlag",
                      Intel,
                      4,
                      false,
                      0,
                      CoresInLeaf4(4),
                      0,
                      0,
                      4,
                      {},
                      1,
                      4,
                      0},
        TTopologyCase{
            "IntelFlagButNoLogicalCount", Intel, 4, true, 0, CoresInLeaf4(2), 0, 0, 2, {}, 1, 2, 0},
        TTopologyCase{"IntelNoLeaf1", Intel, 0, true, 2, CoresInLeaf4(2), 0, 0, 1, {}, 1, 1, 0},
        TTopologyCase{"AmdTwoCores", Amd, 1, true, 2, 0, 0x80000008, 1, 2, {}, 1, 2, 0},
        TTopologyCase{"AmdTwoThreadsPerCoreInUse",
                      Amd,
                      1,
                      true,
                      4,
                      0,
                      0x80000008,
                      1,
                      4,
                      {0, 1, 2, 3},
                      2,
                      2,
                      4},
        TTopologyCase{
            "AmdWithoutCoreLeaf", Amd, 1, true, 4, CoresInLeaf4(4), 0x80000007, 3, 4, {}, 1, 1, 0},
        TTopologyCase{
            "AmdFewerLogicalThanCores", Amd, 1, true, 2, 0, 0x80000008, 3, 4, {}, 1, 4, 0},
        TTopologyCase{
            "AmdFlagButNoLogicalCount", Amd, 1, true, 0, 0, 0x80000008, 3, 4, {}, 1, 1, 0},
        TTopologyCase{"AmdIgnoresLeaf4AndCoreLeafWithoutFlag",
                      Amd,
                      5,
                      false,
                      2,
                      CoresInLeaf4(4),
                      0x80000008,
                      3,
                      1,
                      {},
                      1,
                      1,
                      0},
        TTopologyCase{"AmdNoLeaf1", Amd, 0, true, 2, 0, 0x80000008, 1, 1, {}, 1, 1, 0}),
    [](const auto& instance) { return std::string(instance.param.Name); });

// The machine is counted by the processors online; the probe runs only where
// the affinity set lets it, and its finding no second thread counts only when
// it reached every processor.
TEST(TopologyAffinityTest, CountsTheOnlineProcessorsAndProbesOnlyTheUsableOnes) {
    struct TCase {
        const char* Name;
        unsigned Usable;
        std::vector<std::uint32_t> ApicIds;
        std::uint32_t ThreadsPerCore;
        unsigned ProbeThreads;
    };
    // The leaves report 4 logical processors and 2 cores in each case, hence 2 threads per core.
    // With all four usable, the even identifiers 0, 2, 4, 6 bring that down to 1. With fewer
    // usable no probe thread is started and the 2 stands, since odd identifiers might sit on the
    // processors out of reach.
    const TCase cases[] = {
        {"all usable, second threads in use", 4, {0, 1, 2, 3}, 2, 4},
        {"all usable, second threads off", 4, {0, 2, 4, 6}, 1, 4},
        {"pinned to the first threads of two cores", 2, {0, 2, 1, 3}, 2, 0},
        {"pinned to one processor", 1, {0, 1, 2, 3}, 2, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordedCpu cpu;
        cpu.Record(0, {{2, 0, 0, 0}});
        cpu.Record(1, {{0, LogicalPerPackage(4), 0, MultiThreadFlag}});
        cpu.Record(0x80000000, {{0x80000008, 0, 0, 0}});
        cpu.Record(0x80000008, {{0, 0, 1, 0}});
        const TCpuProbesOverride useRecorded(cpu);
        TFakeProcessorThreads threads;
        threads.Processors = 4;
        threads.UsableProcessors = c.Usable;
        threads.ApicIds = c.ApicIds;
        TCpuTopology topology{};
        DetectAmdTopology(topology, threads);
        EXPECT_EQ(topology.LogicalProcessors, 4u);
        EXPECT_EQ(topology.ThreadsPerCore, c.ThreadsPerCore);
        EXPECT_EQ(topology.CoresPerPackage, 2u);
        EXPECT_EQ(threads.Created, c.ProbeThreads);
    }
}

TEST(AnyOddApicIdTest, RunsOnlyOnTheProcessorsTheProcessMayUse) {
    TFakeProcessorThreads threads;
    threads.Processors = 4;
    threads.UsableProcessors = 2;
    // The odd identifiers belong to processors 2 and 3, which the process may not use, so the
    // answer is false although second threads exist.
    threads.ApicIds = {0, 2, 1, 3};
    EXPECT_FALSE(AnyOddApicId({4, 2, 1}, threads));
    EXPECT_EQ(threads.PinnedTo, (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(threads.OpenHandles, 0);
}

TEST(AnyOddApicIdTest, PinsOneThreadToEachProcessorAndReadsItsIdentifier) {
    struct TCase {
        std::vector<std::uint32_t> ApicIds;
        bool AnyOdd;
    };
    // The odd identifier comes last, nowhere and first. The final case has large values, 0xFE even
    // and 0xFF odd, that need all eight bits of the identifier.
    for (const TCase& c : {TCase{{0, 2, 4, 7}, true}, TCase{{0, 2, 4, 6}, false},
                           TCase{{1, 0, 0, 0}, true}, TCase{{0xFE, 0x10, 0x22, 0xFF}, true}}) {
        TFakeProcessorThreads threads;
        threads.Processors = 4;
        threads.ApicIds = c.ApicIds;
        EXPECT_EQ(AnyOddApicId({4, 2, 1}, threads), c.AnyOdd)
            << ::testing::PrintToString(c.ApicIds);
        EXPECT_EQ(threads.PinnedTo, (std::vector<unsigned>{0, 1, 2, 3}));
        // All four threads do their work even when the first already reports an odd identifier.
        EXPECT_EQ(threads.WorkDone, 4u);
        EXPECT_EQ(threads.OpenHandles, 0);
    }
}

TEST(AnyOddApicIdTest, StopsAtTheFirstFailureAndClosesEveryHandle) {
    struct TCase {
        const char* Name;
        std::function<void(TFakeProcessorThreads&)> Fail;
        unsigned Created;
        unsigned WorkDone;
    };
    // The counts show that each thread is created, pinned and released before the next is created.
    // When the third creation fails, two threads exist and both have run; when the second pin or
    // release fails, two exist but only the first has run. The wait comes after all four are
    // released.
    const TCase cases[] = {
        {"creation of the third", [](auto& t) { t.FailingCreation = 2; }, 2, 2},
        {"pinning of the second", [](auto& t) { t.FailingPinning = 1; }, 2, 1},
        {"release of the second", [](auto& t) { t.FailingRelease = 1; }, 2, 1},
        {"the wait", [](auto& t) { t.WaitRunsOut = true; }, 4, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeProcessorThreads threads;
        threads.Processors = 4;
        // Every identifier is odd, so the probe could already answer true; a failure must still
        // come out as an exception.
        threads.ApicIds = {1, 1, 1, 1};
        c.Fail(threads);
        EXPECT_THROW(AnyOddApicId({4, 2, 1}, threads), KestleError);
        EXPECT_EQ(threads.Created, c.Created);
        EXPECT_EQ(threads.WorkDone, c.WorkDone);
        EXPECT_EQ(threads.OpenHandles, 0);
    }
}

// The work is held back until the probe has thrown and closed its handles. The slots it writes to
// must therefore be kept alive by the work itself and not by the call that created them.
TEST(AnyOddApicIdTest, ThreadsThatEndAfterTheProbeGaveUpWriteLiveSlots) {
    TFakeProcessorThreads threads;
    threads.Processors = 3;
    threads.ApicIds = {1, 3, 5};
    threads.WaitRunsOut = true;
    threads.WorkRunsLate = true;
    EXPECT_THROW(AnyOddApicId({3, 2, 1}, threads), KestleError);
    EXPECT_EQ(threads.OpenHandles, 0);
    // The address sanitizer build reports a write into released storage here.
    threads.RunLateWork();
    EXPECT_EQ(threads.WorkDone, 3u);
}

} // namespace
