#pragma once
#include "judge/InsightModel.h"

class ISystemConditions;

// The machine's conditions as CPUID and the kernel give them now.
TMachineConditions ReadMachineConditions(const ISystemConditions& system,
                                         bool priorityRaiseRefused);
