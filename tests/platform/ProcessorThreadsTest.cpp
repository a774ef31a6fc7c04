/*
 * Tests threads that hold back their work until Release and can be pinned to a processor before
 * that. The order is CreateGated, PinToProcessor, Release, AwaitEnd, and what the work wrote is
 * read after AwaitEnd or a latch has told that it is done. A processor index counts within the set
 * this process may use, so AllowedProcessors gives the system's number for it. Tests that count
 * threads note the number first and wait for it to come back.
 */
#include "platform/ProcessorThreads.h"
#include "platform/KestleError.h"
#include "platform/linux/SystemServices.h"
#include "tests/support/ThisProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A point in time, computed anew at each call. It lies far beyond what the short work needs, so a
// hang ends as an error after ten seconds.
auto Soon() {
    return std::chrono::steady_clock::now() + 10s;
}

// Holds back work until opened; the work tells when it has finished.
class TLatch {
public:
    void Open() { Set(Opened); }
    void WaitUntilOpen() { WaitFor(Opened); }
    void Finish() { Set(Finished); }
    void WaitUntilFinished() { WaitFor(Finished); }

private:
    // The flag changes under the lock, so a waiter cannot miss the notification between testing
    // the flag and falling asleep. No flag is set back, so a wait that comes late returns at once.
    void Set(bool& flag) {
        const std::lock_guard lock(Lock);
        flag = true;
        Changed.notify_all();
    }
    void WaitFor(const bool& flag) {
        std::unique_lock lock(Lock);
        // Both flags share one condition variable: a waiter for Finished that Open wakes tests its
        // own flag and sleeps on.
        Changed.wait(lock, [&] { return flag; });
    }

    std::mutex Lock;
    std::condition_variable Changed;
    bool Opened = false;
    bool Finished = false;
};

TEST(ProcessorThreadsTest, CountsTheProcessorsOfTheAffinitySet) {
    EXPECT_EQ(SystemProcessorThreads().UsableProcessorCount(), AllowedProcessors().size());
}

TEST(ProcessorThreadsTest, CountsTheProcessorsTheSystemHasOnline) {
    // The kernel's list of online processors, such as "0-14" or "0,2-5".
    std::ifstream list("/sys/devices/system/cpu/online");
    std::string ranges;
    ASSERT_TRUE(std::getline(list, ranges));
    unsigned online = 0;
    std::istringstream pieces(ranges);
    for (std::string piece; std::getline(pieces, piece, ',');) {
        // A range includes both its ends: "0,2-5" gives 1 + (5 - 2 + 1) = 5.
        const std::size_t dash = piece.find('-');
        online += dash == std::string::npos
                      ? 1
                      : std::stoul(piece.substr(dash + 1)) - std::stoul(piece.substr(0, dash)) + 1;
    }
    EXPECT_EQ(SystemProcessorThreads().OnlineProcessorCount(), online);
}

TEST(ProcessorThreadsTest, ThreadRunsOnTheProcessorItIsPinnedTo) {
    const std::vector<int> processors = AllowedProcessors();
    for (unsigned index = 0; index < processors.size(); ++index) {
        // No processor has the number -1, so work that did not run fails the comparison.
        int ranOn = -1;
        const auto thread = SystemProcessorThreads().CreateGated([&] { ranOn = sched_getcpu(); });
        thread->PinToProcessor(index);
        thread->Release();
        thread->AwaitEnd(Soon());
        EXPECT_EQ(ranOn, processors[index]) << "index " << index;
    }
}

TEST(ProcessorThreadsTest, WorkWaitsForTheRelease) {
    std::atomic<bool> worked = false;
    const auto thread = SystemProcessorThreads().CreateGated([&] { worked = true; });
    thread->PinToProcessor(0);
    // Time for a thread that ignores the gate to show it; pinning alone must not start the work.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(worked);
    thread->Release();
    thread->AwaitEnd(Soon());
    EXPECT_TRUE(worked);
}

TEST(ProcessorThreadsTest, AThreadNeverReleasedEndsWithItsHandleWithoutWorking) {
    const std::size_t before = ThreadsOfThisProcess();
    std::atomic<bool> worked = false;
    auto thread = SystemProcessorThreads().CreateGated([&] { worked = true; });
    thread->PinToProcessor(0);
    EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
    thread.reset();
    // A joined thread may stay listed in /proc a moment longer.
    EXPECT_TRUE(ThreadsEndUntil(before));
    EXPECT_FALSE(worked);
}

TEST(ProcessorThreadsTest, AReleasedThreadOutlivesItsHandleAndKeepsWhatItsWorkHolds) {
    const std::size_t before = ThreadsOfThisProcess();
    const auto latch = std::make_shared<TLatch>();
    const auto held = std::make_shared<int>(0);
    // Captured by value, so the work shares ownership and can still use both after the handle and
    // this scope's names are gone.
    auto thread = SystemProcessorThreads().CreateGated([latch, held] {
        latch->WaitUntilOpen();
        *held = 1;
        latch->Finish();
    });
    thread->Release();
    // The work is still waiting at the latch, so the 50 ms run out and AwaitEnd raises instead of
    // blocking on.
    EXPECT_THAT(
        [&] { thread->AwaitEnd(std::chrono::steady_clock::now() + 50ms); },
        ::testing::ThrowsMessage<KestleError>(::testing::StrEq("A call to an OS function failed")));
    thread.reset();
    // One owner is this test, the other the work of the thread that is still running.
    EXPECT_EQ(held.use_count(), 2);
    latch->Open();
    latch->WaitUntilFinished();
    EXPECT_EQ(*held, 1);
    // Finish comes before the work's copies are destroyed, so the count is sure to be back at 1
    // only after the thread has gone.
    EXPECT_TRUE(ThreadsEndUntil(before));
    EXPECT_EQ(held.use_count(), 1);
}

TEST(ProcessorThreadsTest, PinningPastTheLastProcessorRaises) {
    const auto thread = SystemProcessorThreads().CreateGated([] {});
    // Indices start at 0, so the count itself is the first one past the end.
    const auto count = static_cast<unsigned>(AllowedProcessors().size());
    EXPECT_THAT([&] { thread->PinToProcessor(count); },
                ::testing::ThrowsMessage<KestleError>(
                    ::testing::StrEq("System Error.  Code: 22.\nInvalid argument")));
}

TEST(ProcessorThreadsTest, ANarrowerAffinitySetNarrowsUsableCountAndPinningButNotOnline) {
    const std::vector<int> processors = AllowedProcessors();
    const unsigned online = SystemProcessorThreads().OnlineProcessorCount();
    // With three processors or more, keeping just the first and the last leaves at least one out.
    if (processors.size() < 3)
        GTEST_SKIP() << "needs three processors";
    // The narrowed set would stay with the process, so a child process takes it on and reports by
    // exit code: 2 if narrowing failed, 1 for a wrong result. The threadsafe style starts the test
    // program afresh for that child. With processors 0 to 3, the set becomes 0 and 3, and index 1
    // must run on 3.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const cpu_set_t narrow = ProcessorSet({processors.front(), processors.back()});
            if (sched_setaffinity(getpid(), sizeof narrow, &narrow) != 0)
                std::_Exit(2);
            IProcessorThreads& threads = SystemProcessorThreads();
            int ranOn = -1;
            const auto thread = threads.CreateGated([&] { ranOn = sched_getcpu(); });
            thread->PinToProcessor(1);
            thread->Release();
            thread->AwaitEnd(Soon());
            std::_Exit(threads.UsableProcessorCount() == 2 && ranOn == processors.back() &&
                               threads.OnlineProcessorCount() == online
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
