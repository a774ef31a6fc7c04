#pragma once
#include "platform/OsCall.h"
#include "platform/ProcessorThreads.h"
#include "tests/support/RecordedCpu.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Threads of a pretend machine, run on the caller's thread: a released
// thread does its work at once, on the processor it was pinned to, where
// CPUID leaf 1 reports that processor's initial APIC identifier. Any step of
// one thread (counted from 0) can be made to fail, and released work can be
// held back to run after the probe has given up.
class TFakeProcessorThreads final : public IProcessorThreads {
public:
    unsigned Processors = 1;                  // online
    std::optional<unsigned> UsableProcessors; // the affinity set's; all when unset
    std::vector<std::uint32_t> ApicIds;       // by processor; 0 for those not listed

    std::optional<unsigned> FailingCreation;
    std::optional<unsigned> FailingPinning;
    std::optional<unsigned> FailingRelease;
    bool WaitRunsOut = false;
    bool WorkRunsLate = false;

    // What happened.
    unsigned Created = 0;
    int OpenHandles = 0;
    std::vector<unsigned> PinnedTo; // by thread
    unsigned WorkDone = 0;

    unsigned OnlineProcessorCount() const override { return Processors; }
    unsigned UsableProcessorCount() const override { return UsableProcessors.value_or(Processors); }

    std::unique_ptr<IGatedThread> CreateGated(std::function<void()> work) override {
        if (FailingCreation == Created)
            RaiseOsError(EAGAIN);
        return std::make_unique<TThread>(*this, Created++, std::move(work));
    }

    // Runs the work that was released while WorkRunsLate held it back.
    void RunLateWork() {
        for (auto& [processor, work] : LateWork)
            RunOn(processor, work);
        LateWork.clear();
    }

private:
    class TThread final : public IGatedThread {
    public:
        TThread(TFakeProcessorThreads& machine, unsigned index, std::function<void()> work)
            : Machine(machine), Index(index), Work(std::move(work)) {
            ++Machine.OpenHandles;
        }
        ~TThread() override { --Machine.OpenHandles; }

        void PinToProcessor(unsigned processor) override {
            if (Machine.FailingPinning == Index)
                RaiseOsError(EINVAL);
            Machine.PinnedTo.resize(Index + 1);
            Machine.PinnedTo[Index] = processor;
            Processor = processor;
        }
        void Release() override {
            if (Machine.FailingRelease == Index)
                RaiseOsError(ESRCH);
            if (Machine.WorkRunsLate)
                Machine.LateWork.emplace_back(Processor, std::move(Work));
            else
                Machine.RunOn(Processor, Work);
        }
        void AwaitEnd(std::chrono::steady_clock::time_point) override {
            if (Machine.WaitRunsOut)
                RaiseOsError(0);
        }

    private:
        TFakeProcessorThreads& Machine;
        unsigned Index;
        unsigned Processor = 0;
        std::function<void()> Work;
    };

    void RunOn(unsigned processor, const std::function<void()>& work) {
        TRecordedCpu cpu;
        const std::uint32_t apicId = processor < ApicIds.size() ? ApicIds[processor] : 0;
        cpu.Record(1, {{0, apicId << 24, 0, 0}});
        const TCpuProbesOverride onProcessor(cpu);
        work();
        ++WorkDone;
    }

    std::vector<std::pair<unsigned, std::function<void()>>> LateWork;
};
