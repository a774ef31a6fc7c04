#include "platform/FaultGuard.h"

#include "platform/KestleError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::array FaultSignals{SIGILL, SIGSEGV, SIGBUS, SIGFPE, SIGTRAP, TimeLimitSignal};

void ExecuteInvalidInstruction() {
    asm volatile("ud2");
}

void ReadInaccessiblePage() {
    // One page for the whole run: the fault leaves no way to unmap it.
    static void* const page = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)),
                                   PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    int value = 0;
    // Through the assembler, so that no sanitizer check comes first.
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(page) : "memory");
}

void DivideByZero() {
    int quotient;
    int zero = 0;
    // idivl divides the 64-bit edx:eax, so cltd first spreads the sign of eax into edx; the zero
    // divisor then raises SIGFPE.
    asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "a"(1), "r"(zero) : "edx");
}

void HitBreakpoint() {
    asm volatile("int3");
}

// With the stack pointer far from any stack, only a signal stack of the
// guard's own lets the kernel call a handler at all.
void FaultWithWildStackPointer() {
    // The push writes at address 60, where nothing is mapped, so it faults while esp itself is
    // unusable.
    asm volatile("movl $64, %%esp\n\tpushl %%eax" ::: "memory");
}

void SpinForever() {
    // The empty asm keeps the loop alive: C++ has let a compiler assume that a loop without side
    // effects ends.
    for (;;)
        asm volatile("");
}

void ThrowError() {
    throw std::runtime_error("thrown inside the guard");
}

void DoNothing() {}

// Does nothing; only its address matters, as the mark to look for after the guard has run.
void SentinelHandler(int) {}

struct TGuardCase {
    const char* Name;
    void (*Body)();
    bool Completes;
    // What the guard tells of the body's end.
    int Ending;
};

class FaultGuardTest : public ::testing::TestWithParam<TGuardCase> {
protected:
    void SetUp() override {
        struct sigaction sentinel {};
        sentinel.sa_handler = SentinelHandler;
        sigemptyset(&sentinel.sa_mask);
        for (std::size_t slot = 0; slot < FaultSignals.size(); ++slot)
            sigaction(FaultSignals[slot], &sentinel, &Saved[slot]);
    }
    void TearDown() override {
        for (std::size_t slot = 0; slot < FaultSignals.size(); ++slot)
            sigaction(FaultSignals[slot], &Saved[slot], nullptr);
    }

    std::array<struct sigaction, FaultSignals.size()> Saved{};
};

TEST_P(FaultGuardTest, EndsOnlyTheBodyAndLeavesTheProcessAsItWas) {
    const TGuardCase& guardCase = GetParam();
    bool reachedEnd = false;
    const bool completed = RunFaultGuarded([&] {
        guardCase.Body();
        reachedEnd = true;
    });
    EXPECT_EQ(completed, guardCase.Completes);
    EXPECT_EQ(reachedEnd, guardCase.Completes);

    for (int signalNumber : FaultSignals) {
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        EXPECT_EQ(current.sa_handler, &SentinelHandler) << "signal " << signalNumber;
    }
    sigset_t blocked;
    // With a null new set this only reads the current mask. The kernel blocks a signal while its
    // handler runs, so a guard that left the handler without restoring the mask would show here.
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int signalNumber : FaultSignals)
        EXPECT_FALSE(sigismember(&blocked, signalNumber)) << "signal " << signalNumber;
}

TEST_P(FaultGuardTest, TellsTheSignalOfTheFault) {
    void (*body)() = GetParam().Body;
    // The context is the address of the function pointer, not the pointer itself, and the lambda
    // reads it back and calls it. An exception is told as -1, which is no signal number, and a
    // completed body as 0.
    EXPECT_EQ(RunFaultGuardedForSignal(
                  [](void* context) { (*static_cast<void (**)()>(context))(); }, &body),
              GetParam().Ending);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, FaultGuardTest,
    ::testing::Values(TGuardCase{"InvalidInstruction", ExecuteInvalidInstruction, false, SIGILL},
                      TGuardCase{"InaccessibleMemory", ReadInaccessiblePage, false, SIGSEGV},
                      TGuardCase{"DivisionByZero", DivideByZero, false, SIGFPE},
                      TGuardCase{"Breakpoint", HitBreakpoint, false, SIGTRAP},
                      TGuardCase{"WildStackPointer", FaultWithWildStackPointer, false, SIGSEGV},
                      TGuardCase{"Exception", ThrowError, false, -1},
                      TGuardCase{"NoFault", DoNothing, true, 0}),
    [](const auto& instance) { return std::string(instance.param.Name); });

TEST(FaultGuardNestingTest, InnerFaultGoesToTheInnerGuardAndTheOuterGuardStillCatches) {
    // Both flags start as the opposite of what is expected, so neither check can pass without the
    // lines inside the guard having run.
    bool innerCompleted = true;
    bool outerReachedFault = false;
    const bool outerCompleted = RunFaultGuarded([&] {
        innerCompleted = RunFaultGuarded([] { ExecuteInvalidInstruction(); });
        outerReachedFault = true;
        ExecuteInvalidInstruction();
    });
    EXPECT_FALSE(innerCompleted);
    EXPECT_TRUE(outerReachedFault);
    EXPECT_FALSE(outerCompleted);
}

TEST(FaultGuardTimeLimitTest, StopsABodyThatRunsTooLongAndNoLaterSignalArrives) {
    constexpr std::int64_t TenMilliseconds = 10'000'000;
    auto spin = [](void*) { SpinForever(); };
    auto quick = [](void*) { DoNothing(); };
    // The second round shows that a body stopped by the limit does not spoil later runs, and that
    // a quick one still returns 0 within its 10 ms.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(RunFaultGuardedForSignal(spin, nullptr, TenMilliseconds), TimeLimitSignal);
        EXPECT_EQ(RunFaultGuardedForSignal(quick, nullptr, TenMilliseconds), 0);
    }
    // A timer left behind would end the test program with its signal here.
    const struct timespec wait { 0, 3 * TenMilliseconds };
    nanosleep(&wait, nullptr);
    // A fault ends the body with its own signal even when a limit is set.
    EXPECT_EQ(RunFaultGuardedForSignal([](void*) { ExecuteInvalidInstruction(); }, nullptr,
                                       TenMilliseconds),
              SIGILL);
}

// Stopped outside its stoppable code, a body would leave what it called
// halfway: the limit waits until it runs there.
TEST(FaultGuardTimeLimitTest, StopsOnlyInsideTheStoppableCode) {
    constexpr std::int64_t Limit = 5'000'000;
    static const unsigned char Spin[] = {0xeb, 0xfe}; // jmp .
    static void* const page =
        mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)),
             PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    std::memcpy(page, Spin, sizeof Spin);
    struct TBody {
        void* Page;
        bool OutsideDone = false;
    } body{page};
    const int ending = RunFaultGuardedForSignal(
        [](void* context) {
            auto& run = *static_cast<TBody*>(context);
            struct timespec start {
            }, now{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            do
                clock_gettime(CLOCK_MONOTONIC, &now);
            // Works for four limits, 20 ms, outside the page, so the 5 ms limit is long past when
            // the jump into the page comes.
            while ((now.tv_sec - start.tv_sec) * 1'000'000'000 + (now.tv_nsec - start.tv_nsec) <
                   4 * Limit);
            run.OutsideDone = true;
            // The two bytes jump to themselves, so only the limit can end this call.
            reinterpret_cast<void (*)()>(run.Page)();
        },
        &body, Limit, {page, sizeof Spin});
    EXPECT_EQ(ending, TimeLimitSignal);
    EXPECT_TRUE(body.OutsideDone) << "stopped before it reached its stoppable code";
}

// Bytes of a routine under test on a page of their own, called in the body.
struct TCodeUnderTest {
    void* Page;
    static void Call(void* context) {
        reinterpret_cast<void (*)()>(static_cast<TCodeUnderTest*>(context)->Page)();
    }
};

TCodeUnderTest PlacedCode(std::initializer_list<unsigned char> bytes) {
    void* const page = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)),
                            PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(page, MAP_FAILED);
    std::copy(bytes.begin(), bytes.end(), static_cast<unsigned char*>(page));
    return {page};
}

// Only a fault in the code under test is the body's, a breakpoint by the
// instruction it stopped after.
TEST(FaultGuardCodeUnderTestTest, CatchesFaultsInsideTheCode) {
    constexpr std::int64_t Limit = 1'000'000'000;
    TCodeUnderTest invalid = PlacedCode({0x90, 0x0f, 0x0b}); // nop; ud2
    EXPECT_EQ(RunFaultGuardedForSignal(TCodeUnderTest::Call, &invalid, Limit, {invalid.Page, 3}),
              SIGILL);
    TCodeUnderTest breakpoint = PlacedCode({0xcc}); // int3
    EXPECT_EQ(
        RunFaultGuardedForSignal(TCodeUnderTest::Call, &breakpoint, Limit, {breakpoint.Page, 1}),
        SIGTRAP);
    // A second routine under test, as a duel has.
    EXPECT_EQ(RunFaultGuardedForSignal(TCodeUnderTest::Call, &invalid, Limit, {breakpoint.Page, 1},
                                       {invalid.Page, 3}),
              SIGILL);
}

// A fault in the program's own code, or past the code under test, leaves
// nothing sound to go on from.
TEST(FaultGuardCodeUnderTestDeathTest, AFaultOutsideTheCodeEndsTheProgramWithAMessage) {
    constexpr std::int64_t Limit = 1'000'000'000;
    TCodeUnderTest code = PlacedCode({0xc3, 0x0f, 0x0b}); // ret; ud2
    EXPECT_EXIT(RunFaultGuardedForSignal([](void*) { ExecuteInvalidInstruction(); }, nullptr, Limit,
                                         {code.Page, 1}),
                testing::KilledBySignal(SIGILL),
                ": signal 4 at 0x[0-9a-f]{8}, outside the routine under test: the program "
                "cannot go on safely and ends.");
    TCodeUnderTest pastItsEnd = PlacedCode({0x90, 0x0f, 0x0b}); // nop; ud2
    EXPECT_EXIT(
        RunFaultGuardedForSignal(TCodeUnderTest::Call, &pastItsEnd, Limit, {pastItsEnd.Page, 1}),
        testing::KilledBySignal(SIGILL), "outside the routine under test");
}

// A routine under test throws nothing: an exception is the program's own,
// and it reaches the caller with the guard gone.
TEST(FaultGuardCodeUnderTestTest, TheProgramsOwnExceptionGoesOnToTheCaller) {
    constexpr std::int64_t Limit = 1'000'000'000;
    TCodeUnderTest code = PlacedCode({0x0f, 0x0b}); // ud2
    EXPECT_THROW(RunFaultGuardedForSignal([](void*) { throw std::bad_alloc(); }, nullptr, Limit,
                                          {code.Page, 2}),
                 std::bad_alloc);
    EXPECT_EQ(RunFaultGuardedForSignal(TCodeUnderTest::Call, &code, Limit, {code.Page, 2}), SIGILL);
}

int ForeignAlarms = 0;
void CountForeignAlarm(int) {
    ++ForeignAlarms;
}

// A SIGALRM that is not the limit's goes where it went before the guard:
// to the program's handler, or nowhere where it was ignored.
TEST(FaultGuardTimeLimitTest, AnotherSigalrmIsNoTimeOut) {
    constexpr std::int64_t Limit = 1'000'000'000;
    TCodeUnderTest code = PlacedCode({0xc3}); // ret
    struct sigaction saved {};
    sigaction(SIGALRM, nullptr, &saved);
    for (void (*handler)(int) : {CountForeignAlarm, SIG_IGN}) {
        struct sigaction earlier {};
        earlier.sa_handler = handler;
        sigemptyset(&earlier.sa_mask);
        sigaction(SIGALRM, &earlier, nullptr);
        ForeignAlarms = 0;
        bool reachedEnd = false;
        const int ending = RunFaultGuardedForSignal(
            [](void* context) {
                raise(SIGALRM);
                *static_cast<bool*>(context) = true;
            },
            &reachedEnd, Limit, {code.Page, 1});
        EXPECT_EQ(ending, 0);
        EXPECT_TRUE(reachedEnd);
        EXPECT_EQ(ForeignAlarms, handler == SIG_IGN ? 0 : 1);
    }
    sigaction(SIGALRM, &saved, nullptr);
}

TEST(FaultGuardTimeLimitTest, ALimitOfNothingIsRefused) {
    bool ran = false;
    EXPECT_THROW(RunFaultGuardedForSignal(
                     [](void* context) { *static_cast<bool*>(context) = true; }, &ran, 0),
                 KestleError);
    EXPECT_FALSE(ran);
}

// Without a limit a hang would never end: the guard says so before the body runs.
TEST(FaultGuardTimeLimitDeathTest, ALimitTheSystemCannotSetIsSaid) {
    EXPECT_EXIT(
        {
            // No signal may be queued, so no timer can be made.
            const struct rlimit none {};
            setrlimit(RLIMIT_SIGPENDING, &none);
            try {
                RunFaultGuardedForSignal([](void*) { _exit(2); }, nullptr, 1'000'000'000);
            } catch (const KestleError& error) {
                std::fputs(error.what(), stderr);
                _exit(1);
            }
            _exit(0);
        },
        testing::ExitedWithCode(1), "^Cannot set the time limit of the routine under test: .+");
}

// A body that stays outside its code cannot be stopped safely, nor left to
// spin for ever.
TEST(FaultGuardTimeLimitDeathTest, ABodyThatNeverComesBackToItsCodeEndsTheProgram) {
    TCodeUnderTest code = PlacedCode({0xc3}); // ret
    EXPECT_EXIT(
        RunFaultGuardedForSignal([](void*) { SpinForever(); }, nullptr, 10'000'000, {code.Page, 1}),
        testing::KilledBySignal(SIGALRM),
        ": the routine under test ran past its time limit at 0x[0-9a-f]{8}, outside its "
        "own code, where it cannot be stopped safely: the program ends.");
}

TEST(FaultGuardRepeatTest, CatchesFaultAfterFault) {
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(RunFaultGuarded([] { ExecuteInvalidInstruction(); })) << "attempt " << attempt;
}

} // namespace
