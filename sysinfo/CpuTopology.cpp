#include "sysinfo/CpuTopology.h"

#include "cpuid/CpuidLeaves.h"
#include "cpuid/TarnwickCPUID.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr std::uint32_t MultiThreadFlag = 1u << 28; // leaf 1 EDX
constexpr std::chrono::milliseconds ProbeTimeout{1000};

std::uint32_t LogicalProcessorsPerPackage(const TCpuidResult& features) {
    return RegisterBits(features.Ebx, 16, 8);
}

std::uint32_t InitialApicId(const TCpuidResult& features) {
    return RegisterBits(features.Ebx, 24, 8);
}

TCpuTopology StartingTopology(IProcessorThreads& threads) {
    return {threads.OnlineProcessorCount(), 1, 1};
}

// Keeps a promise of several threads per core unless the probe finds none in
// use. A probe that the affinity set confines to some of the processors cannot
// rule out a second thread on the others (pinned to the first few, it often
// sees only the first threads of their cores), so the promise then stands: the
// machine is described alike however the program is pinned.
void ConfirmThreadsPerCore(TCpuTopology& topology, IProcessorThreads& threads) {
    if (topology.ThreadsPerCore > 1 &&
        threads.UsableProcessorCount() >= topology.LogicalProcessors &&
        !AnyOddApicId(topology, threads))
        topology.ThreadsPerCore = 1;
}

} // namespace

void ApicIdThreadProc(std::uint32_t* slot) {
    *slot = InitialApicId(ExecuteCpuid(StandardFeatureLeaf));
}

void DetectAmdTopology(TCpuTopology& topology, IProcessorThreads& threads) {
    topology = StartingTopology(threads);
    if (ExecuteCpuid(VendorLeaf).Eax < StandardFeatureLeaf)
        return;
    const TCpuidResult features = ExecuteCpuid(StandardFeatureLeaf);
    if ((features.Edx & MultiThreadFlag) == 0)
        return;
    const std::uint32_t perPackage = LogicalProcessorsPerPackage(features);
    if (perPackage == 0 || ExecuteCpuid(MaxExtendedLeafQuery).Eax < AddressSizesLeaf)
        return;
    topology.CoresPerPackage = RegisterBits(ExecuteCpuid(AddressSizesLeaf).Ecx, 0, 8) + 1;
    topology.ThreadsPerCore = perPackage / topology.CoresPerPackage;
    if (topology.ThreadsPerCore == 0)
        topology.ThreadsPerCore = 1;
    ConfirmThreadsPerCore(topology, threads);
}

void DetectIntelTopology(TCpuTopology& topology, IProcessorThreads& threads) {
    topology = StartingTopology(threads);
    const std::uint32_t highestLeaf = ExecuteCpuid(VendorLeaf).Eax;
    if (highestLeaf >= CacheParametersLeaf)
        topology.CoresPerPackage = RegisterBits(ExecuteCpuid(CacheParametersLeaf).Eax, 26, 6) + 1;
    if (highestLeaf < StandardFeatureLeaf)
        return;
    const TCpuidResult features = ExecuteCpuid(StandardFeatureLeaf);
    if ((features.Edx & MultiThreadFlag) == 0)
        return;
    topology.ThreadsPerCore = LogicalProcessorsPerPackage(features) / topology.CoresPerPackage;
    if (topology.ThreadsPerCore == 0) {
        topology.ThreadsPerCore = 1;
        return;
    }
    ConfirmThreadsPerCore(topology, threads);
}

bool AnyOddApicId(const TCpuTopology& topology, IProcessorThreads& threads) {
    const std::uint32_t count =
        std::min(topology.LogicalProcessors, threads.UsableProcessorCount());
    // Shared with the threads: one that is still running when the probe gives
    // up keeps the slots alive until it has written its own.
    const auto slots = std::make_shared<std::vector<std::uint32_t>>(count, 0);
    std::vector<std::unique_ptr<IGatedThread>> handles;
    handles.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        handles.push_back(threads.CreateGated([slots, i] { ApicIdThreadProc(&(*slots)[i]); }));
        handles.back()->PinToProcessor(i);
        handles.back()->Release();
    }
    const auto deadline = std::chrono::steady_clock::now() + ProbeTimeout;
    for (const auto& handle : handles)
        handle->AwaitEnd(deadline);
    for (const std::uint32_t apicId : *slots)
        if ((apicId & 1) != 0)
            return true;
    return false;
}
