/*
 * Checks the APIC identifier probe, the processor count and the processor description against
 * Linux's own threads and the hardware the tests run on. The probe tests swap in a CPUID source
 * through TCpuProbesOverride but keep the threads real, so the answer a thread gets depends on
 * where it is running. A wrapper round the system's threads can fail one chosen pin or the wait,
 * which shows what the probe leaves behind when it throws. Threads may outlast such a throw, so
 * these tests wait for them before the CPUID source goes out of scope.
 */
#include "RecordedLeaves.h"
#include "platform/KestleError.h"
#include "sysinfo/CpuTopology.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/ThisProcess.h"
#include "tests/support/ThisSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A processor whose leaf 1 reports an odd APIC identifier only on one
// processor, and that may take its time to answer.
class TOneOddProcessor final : public ICpuProbes {
public:
    // With -1 as the odd processor no processor number matches, and the identifier is even
    // everywhere.
    explicit TOneOddProcessor(int oddProcessor, std::chrono::milliseconds delay = 0ms)
        : OddProcessor(oddProcessor), Delay(delay) {}

    TCpuidResult Cpuid(std::uint32_t leaf) override {
        // Sleeping before the lock is taken lets the threads spend their delays side by side;
        // under the lock, four delays of 100 ms would add up to 400 ms.
        std::this_thread::sleep_for(Delay);
        // The identifier goes into the top byte of EBX: 1 becomes 0x01000000 and 2 becomes
        // 0x02000000, so bit 24 tells odd from even.
        const std::uint32_t apicId = sched_getcpu() == OddProcessor ? 1 : 2;
        // Counting is the last thing a probe thread does here: once the test
        // has seen the count, the thread no longer touches this processor.
        const std::lock_guard lock(Lock);
        ++Answers;
        Answered.notify_all();
        return leaf == 1 ? TCpuidResult{0, apicId << 24, 0, 0} : TCpuidResult{};
    }
    bool IdFlagToggles() override { return true; }
    bool FpuAnswers() override { return true; }
    void RunSseInstruction() override {}

    int AnswersSoFar() {
        const std::lock_guard lock(Lock);
        return Answers;
    }

    // False when fewer have come after a generous while.
    bool WaitForAnswers(int count) {
        std::unique_lock lock(Lock);
        // The predicate is checked before the first sleep too, so answers that came before this
        // call count and their missed notifications do no harm.
        return Answered.wait_for(lock, 10s, [&] { return Answers >= count; });
    }

private:
    const int OddProcessor;
    const std::chrono::milliseconds Delay;
    std::mutex Lock;
    std::condition_variable Answered;
    int Answers = 0;
};

// The system's threads with one step made to fail.
class TFailingSystemThreads final : public IProcessorThreads {
public:
    // Index of the thread whose pin fails, counted from 0 in order of creation. While empty it
    // equals no index, and pins go through to the real thread.
    std::optional<unsigned> FailingPinning;
    bool WaitFails = false;

    unsigned OnlineProcessorCount() const override {
        return SystemProcessorThreads().OnlineProcessorCount();
    }
    unsigned UsableProcessorCount() const override {
        return SystemProcessorThreads().UsableProcessorCount();
    }

    std::unique_ptr<IGatedThread> CreateGated(std::function<void()> work) override {
        // The wrapper refers back to this object for its switches, so this object must outlive the
        // threads it hands out.
        return std::make_unique<TThread>(*this, Created++,
                                         SystemProcessorThreads().CreateGated(std::move(work)));
    }

private:
    class TThread final : public IGatedThread {
    public:
        TThread(const TFailingSystemThreads& owner, unsigned index,
                std::unique_ptr<IGatedThread> real)
            : Owner(owner), Index(index), Real(std::move(real)) {}

        void PinToProcessor(unsigned processor) override {
            if (Owner.FailingPinning == Index)
                throw KestleError("pinning failed");
            Real->PinToProcessor(processor);
        }
        void Release() override { Real->Release(); }
        void AwaitEnd(std::chrono::steady_clock::time_point deadline) override {
            // Throws without waiting for the real thread, which may still be at work while the
            // exception passes through the probe.
            if (Owner.WaitFails)
                throw KestleError("wait failed");
            Real->AwaitEnd(deadline);
        }

    private:
        const TFailingSystemThreads& Owner;
        const unsigned Index;
        const std::unique_ptr<IGatedThread> Real;
    };

    unsigned Created = 0;
};

// The odd identifier visits the allowed processors in turn. If the process may use 0 and 3, the
// first round finds it on 0 and the second on 3, with two answers counted in each; a thread
// running on the wrong processor would miss it.
TEST(ProbeOnRealThreadsTest, EachThreadAsksTheProcessorItIsPinnedTo) {
    const std::vector<int> processors = AllowedProcessors();
    const TCpuTopology topology{static_cast<std::uint32_t>(processors.size()), 2, 1};
    for (const int odd : processors) {
        TOneOddProcessor cpu(odd);
        const TCpuProbesOverride useIt(cpu);
        EXPECT_TRUE(AnyOddApicId(topology, SystemProcessorThreads()))
            << "odd identifier on processor " << odd;
        // The exact count shows that the probe asks once per thread and does not stop asking after
        // an odd answer.
        EXPECT_EQ(cpu.AnswersSoFar(), static_cast<int>(processors.size()));
    }
    // The counter-check: with even identifiers throughout, the result has to be false, so a probe
    // that merely reported true would fail here.
    TOneOddProcessor none(-1);
    const TCpuProbesOverride useIt(none);
    EXPECT_FALSE(AnyOddApicId(topology, SystemProcessorThreads()));
}

TEST(ProbeOnRealThreadsTest, ThreadsStillWorkingWhenTheWaitFailsEndOnTheirOwn) {
    // Taken before the probe starts threads, as the number that ThreadsEndUntil must see again at
    // the end.
    const std::size_t before = ThreadsOfThisProcess();
    // The 100 ms delay keeps the threads busy past the moment when the failing wait throws.
    TOneOddProcessor slow(-1, 100ms);
    const TCpuProbesOverride useIt(slow);
    TFailingSystemThreads threads;
    threads.WaitFails = true;
    const unsigned count = std::min(4u, threads.UsableProcessorCount());
    EXPECT_THROW(AnyOddApicId({count, 2, 1}, threads), KestleError);
    // They write their slots after the probe has let go of them; the address
    // sanitizer build reports it if that storage was released.
    EXPECT_TRUE(slow.WaitForAnswers(static_cast<int>(count)));
    EXPECT_TRUE(ThreadsEndUntil(before));
}

// The first thread (index 0) is pinned and answers; the pin of the second throws. Its work must
// then be dropped without running, and its thread must still end, or the thread count would stay
// above the starting one.
TEST(ProbeOnRealThreadsTest, AThreadThatCouldNotBePinnedNeverRuns) {
    if (AllowedProcessors().size() < 2)
        GTEST_SKIP() << "needs two processors";
    const std::size_t before = ThreadsOfThisProcess();
    TOneOddProcessor slow(-1, 50ms);
    const TCpuProbesOverride useIt(slow);
    TFailingSystemThreads threads;
    // The second thread's pin fails: the probe reaches it also where the
    // process may use only two processors.
    threads.FailingPinning = 1;
    EXPECT_THROW(AnyOddApicId({4, 2, 1}, threads), KestleError);
    EXPECT_TRUE(slow.WaitForAnswers(1));
    EXPECT_TRUE(ThreadsEndUntil(before));
    // Read after the threads have ended, so a late second answer could not slip past the check.
    EXPECT_EQ(slow.AnswersSoFar(), 1);
}

TEST(TopologyOnThisMachineTest, CountsTheProcessorsOnlineWhateverTheAffinity) {
    const auto online = static_cast<std::uint32_t>(sysconf(_SC_NPROCESSORS_ONLN));
    // Both detection routines run whatever the vendor of this machine, since the count of
    // processors online should not depend on it.
    for (const auto detect : {&DetectAmdTopology, &DetectIntelTopology}) {
        TCpuTopology topology{};
        detect(topology, SystemProcessorThreads());
        EXPECT_EQ(topology.LogicalProcessors, online);
        EXPECT_GE(topology.ThreadsPerCore, 1u);
        EXPECT_GE(topology.CoresPerPackage, 1u);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pinning happens in a child process, so this one keeps its affinity. The threadsafe style
    // starts the test program afresh for the child, which works out `online` again before it pins
    // itself. With 8 processors online the child may use one and must still report 8. It exits
    // with 2 when pinning is refused and with 1 on a wrong count.
    EXPECT_EXIT(
        {
            // Pinned to one processor, as users pin benchmarks.
            const cpu_set_t one = ProcessorSet({AllowedProcessors().back()});
            if (sched_setaffinity(getpid(), sizeof one, &one) != 0)
                std::_Exit(2);
            TCpuTopology topology{};
            DetectIntelTopology(topology, SystemProcessorThreads());
            std::_Exit(topology.LogicalProcessors == online ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DescriptionOnThisMachineTest, NamesTheVendorStringAndTheMeasuredClock) {
    const TCpuidResult leaf0 = ExecuteCpuid(0);
    // The vendor string lies in EBX, EDX, ECX, in that order: "Genu", "ineI" and "ntel" give
    // "GenuineIntel".
    const std::string vendorId = std::string(reinterpret_cast<const char*>(&leaf0.Ebx), 4) +
                                 std::string(reinterpret_cast<const char*>(&leaf0.Edx), 4) +
                                 std::string(reinterpret_cast<const char*>(&leaf0.Ecx), 4);
    UseThisSystem();
    const std::string text = CpuDescriptionText();
    EXPECT_THAT(text, ::testing::HasSubstr("(" + vendorId + ", type "));
    EXPECT_THAT(text, ::testing::MatchesRegex(".*\\), [0-9]+.[0-9] MHz.*"));
    // A second description must repeat the first up to the clock figure, so the measured clock may
    // not vary between calls.
    EXPECT_EQ(CpuDescriptionText().substr(0, text.find(" MHz")), text.substr(0, text.find(" MHz")));
}

} // namespace
