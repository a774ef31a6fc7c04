#include "session/MachineConditions.h"

#include "tests/support/FakeSystemConditions.h"
#include "tests/support/RecordedCpu.h"

#include <gtest/gtest.h>

namespace {

// A guest on a host whose counter is invariant, with two processors that
// expose their governors: the conditions come from CPUID and the kernel's files.
TEST(MachineConditions, ComeFromCpuidAndTheKernel) {
    TRecordedCpu cpu;
    cpu.Record(0, {{0x10, 0, 0, 0}});
    cpu.Record(1, {{0x00830F10, 0, 1u << 31, 0}});
    cpu.Record(0x80000000, {{0x80000020, 0, 0, 0}});
    cpu.Record(0x80000007, {{0, 0, 0, 1u << 8}});
    TCpuProbesOverride useRecorded(cpu);
    TFakeSystemConditions system;
    system.Governors = {"performance", "powersave"};

    const TMachineConditions conditions = ReadMachineConditions(system, true);
    EXPECT_TRUE(conditions.VirtualMachine);
    EXPECT_TRUE(conditions.CounterInvariant);
    EXPECT_EQ(conditions.ScalingGovernors, system.Governors);
    EXPECT_TRUE(conditions.PriorityRaiseRefused);

    cpu.Record(1, {{0x00830F10, 0, 0, 0}});
    cpu.Record(0x80000007, {{0, 0, 0, 0}});
    const TMachineConditions bare = ReadMachineConditions(TFakeSystemConditions{}, false);
    EXPECT_FALSE(bare.VirtualMachine);
    EXPECT_FALSE(bare.CounterInvariant);
    EXPECT_TRUE(bare.ScalingGovernors.empty());
    EXPECT_FALSE(bare.PriorityRaiseRefused);
}

} // namespace
