/*
 * Each query first makes sure that CPUID exists and that the highest leaf reported reaches the one
 * wanted, since a leaf past that maximum may answer with unrelated data, and then tests one bit.
 */
#include "cpuid/MachineFeatures.h"

#include "cpuid/CpuidLeaves.h"
#include "cpuid/TarnwickCPUID.h"

namespace {

constexpr unsigned HypervisorBit = 31;
constexpr unsigned InvariantCounterBit = 8;

} // namespace

bool RunsUnderHypervisor() {
    if (!CanExecuteCpuid() || ExecuteCpuid(VendorLeaf).Eax < StandardFeatureLeaf)
        return false;
    return RegisterBits(ExecuteCpuid(StandardFeatureLeaf).Ecx, HypervisorBit, 1) != 0;
}

bool TimeStampCounterInvariant() {
    if (!CanExecuteCpuid() || ExecuteCpuid(MaxExtendedLeafQuery).Eax < PowerManagementLeaf)
        return false;
    return RegisterBits(ExecuteCpuid(PowerManagementLeaf).Edx, InvariantCounterBit, 1) != 0;
}
