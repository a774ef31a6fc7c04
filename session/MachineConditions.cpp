/*
 * Gathers the machine's conditions into one record, from processor queries, the system interface
 * and the caller, who must already know whether raising the priority was refused.
 */
#include "session/MachineConditions.h"

#include "cpuid/MachineFeatures.h"
#include "platform/SystemConditions.h"

TMachineConditions ReadMachineConditions(const ISystemConditions& system,
                                         bool priorityRaiseRefused) {
    TMachineConditions conditions;
    conditions.VirtualMachine = RunsUnderHypervisor();
    conditions.CounterInvariant = TimeStampCounterInvariant();
    conditions.ScalingGovernors = system.ScalingGovernors();
    conditions.PriorityRaiseRefused = priorityRaiseRefused;
    return conditions;
}
