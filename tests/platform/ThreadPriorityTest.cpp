/*
 * Tests raising a thread to one step above normal priority, where a lower nice value means a
 * higher priority. A fake scheduler supplies starting values and errors, and records the calls
 * that set a value; the last test goes through the real scheduler. A missing right is an outcome
 * the caller can go on with, while other errors are raised.
 */
#include "platform/ThreadPriority.h"

#include "platform/KestleError.h"
#include "platform/linux/SystemServices.h"
#include "tests/support/FakeThreadScheduler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The first two members prepare the fake, where a SetError of 0 lets the change succeed; the last
// two are expected after the call.
struct TRaiseCase {
    int StartNice;
    int SetError;
    TPriorityRaise Outcome;
    int EndNice;
};

TEST(ThreadPriorityTest, RaisesOneStepAboveNormalOrGoesOnWithoutTheRight) {
    const TRaiseCase cases[] = {
        {NormalNice, 0, TPriorityRaise::prRaised, AboveNormalNice},
        {10, 0, TPriorityRaise::prRaised, AboveNormalNice},
        {NormalNice, EACCES, TPriorityRaise::prNotPermitted, NormalNice},
        {NormalNice, EPERM, TPriorityRaise::prNotPermitted, NormalNice},
        // Already as high or higher: not lowered.
        {AboveNormalNice, EACCES, TPriorityRaise::prRaised, AboveNormalNice},
        {-5, 0, TPriorityRaise::prRaised, -5},
    };
    for (const auto& example : cases) {
        TFakeThreadScheduler scheduler;
        scheduler.Nice = example.StartNice;
        scheduler.SetError = example.SetError;
        EXPECT_EQ(RaiseThreadPriorityAboveNormal(scheduler), example.Outcome)
            << "from " << example.StartNice << ", error " << example.SetError;
        EXPECT_EQ(scheduler.Nice, example.EndNice);
    }
}

TEST(ThreadPriorityTest, RaisingTwiceStaysOneStepAboveNormal) {
    TFakeThreadScheduler scheduler;
    RaiseThreadPriorityAboveNormal(scheduler);
    RaiseThreadPriorityAboveNormal(scheduler);
    EXPECT_EQ(scheduler.Nice, AboveNormalNice);
    // One call in the record: the second raise read the value and found nothing left to do.
    EXPECT_EQ(scheduler.SetCalls, std::vector<int>{AboveNormalNice});
}

TEST(ThreadPriorityTest, OtherFailuresRaiseTheError) {
    // ESRCH has nothing to do with rights, so it must come out as an error, with the same text
    // whether reading or setting failed.
    for (const bool failOnRead : {false, true}) {
        TFakeThreadScheduler scheduler;
        (failOnRead ? scheduler.ReadError : scheduler.SetError) = ESRCH;
        try {
            RaiseThreadPriorityAboveNormal(scheduler);
            ADD_FAILURE() << "no error";
        } catch (const KestleError& error) {
            EXPECT_STREQ(error.what(), "SetThreadPriority to THREAD_PRIORITY_ABOVE_NORMAL failed");
        }
    }
}

TEST(ThreadPriorityTest, RealThreadIsRaisedOrStaysNormalAndOthersAreUntouched) {
    int before = 0;
    ASSERT_EQ(SystemThreadScheduler().CurrentNice(before), 0);
    TPriorityRaise outcome{};
    int raisedThreadNice = 0;
    // A thread of its own, so that this test program's own priority stays as it was.
    std::thread([&] {
        outcome = RaiseThreadPriorityAboveNormal(SystemThreadScheduler());
        // On Linux each thread has a nice value of its own, so the thread's id is passed, not the
        // process's. It is read in here because the id is no longer valid once the thread has
        // ended.
        raisedThreadNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    }).join();
    // A new thread starts at its creator's priority.
    if (before > AboveNormalNice) {
        // Without the right, the inherited value must remain.
        EXPECT_EQ(raisedThreadNice, outcome == TPriorityRaise::prRaised ? AboveNormalNice : before);
    }
    int after = 0;
    ASSERT_EQ(SystemThreadScheduler().CurrentNice(after), 0);
    EXPECT_EQ(after, before);
}

} // namespace
