#pragma once
#include "platform/ProcessorThreads.h"

#include <cstdint>

struct TCpuTopology {
    std::uint32_t LogicalProcessors; // the processors the system has online
    std::uint32_t ThreadsPerCore;    // at least 1
    std::uint32_t CoresPerPackage;   // at least 1
};

// The counts by AMD's CPUID leaves (cores from leaf 0x80000008).
void DetectAmdTopology(TCpuTopology& topology, IProcessorThreads& threads);
// The counts by the leaves that every other vendor uses (cores from leaf 4).
void DetectIntelTopology(TCpuTopology& topology, IProcessorThreads& threads);

// Runs one thread on each of the topology's logical processors that the
// process may use and tells whether any of them reports an odd initial APIC
// identifier, i.e. whether a second thread of some core is in use. Raises when
// a thread cannot be started or bound, or when they have not all ended within
// a second.
bool AnyOddApicId(const TCpuTopology& topology, IProcessorThreads& threads);

// The work of one probe thread: stores the initial APIC identifier of the
// processor it runs on in `slot`.
void ApicIdThreadProc(std::uint32_t* slot);
