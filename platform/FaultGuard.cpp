#include "platform/FaultGuard.h"

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

namespace {

// SIGTRAP too: the filler between loaded copies is a breakpoint, which a
// routine that runs off its end meets. SIGALRM is the time limit's, taken
// only by the frame that set one.
constexpr std::array GuardedSignals{SIGILL, SIGSEGV, SIGBUS, SIGFPE, SIGTRAP, TimeLimitSignal};

// Far above what the handler needs, which only jumps back.
constexpr std::size_t SignalStackSize = 64 * 1024;

// How soon a time limit looks again at a body it found outside its stoppable code.
constexpr long RetryNanoseconds = 1'000'000;

// The routines under test; all empty: anywhere.
using TCodeUnderTest = std::array<TStoppableCode, 2>;

struct TGuardFrame {
    sigjmp_buf Resume;
    TGuardFrame* Outer;
    TCodeUnderTest Stoppable;
    timer_t Timer{};
};

std::uintptr_t InstructionAt(void* machineContext) {
    return static_cast<std::uintptr_t>(
        static_cast<ucontext_t*>(machineContext)->uc_mcontext.gregs[REG_EIP]);
}

bool Within(const TStoppableCode& code, std::uintptr_t at) {
    const auto start = reinterpret_cast<std::uintptr_t>(code.Start);
    return at >= start && at - start < code.Size;
}

bool Anywhere(const TCodeUnderTest& code) {
    return code[0].Size == 0 && code[1].Size == 0;
}

bool WithinAny(const TCodeUnderTest& code, std::uintptr_t at) {
    return Within(code[0], at) || Within(code[1], at);
}

bool InterruptedIn(const TCodeUnderTest& code, void* machineContext) {
    return Anywhere(code) || WithinAny(code, InstructionAt(machineContext));
}

bool FaultedIn(const TCodeUnderTest& code, int signalNumber, void* machineContext) {
    const std::uintptr_t at = InstructionAt(machineContext);
    return Anywhere(code) || WithinAny(code, signalNumber == SIGTRAP ? at - 1 : at);
}

// Async-signal-safe: the text is built in place and written in one call.
void AppendText(char*& end, const char* text) {
    while (*text)
        *end++ = *text++;
}

void AppendNumber(char*& end, std::uintptr_t value, unsigned base, int digits) {
    char reversed[16];
    int count = 0;
    do {
        reversed[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 || count < digits);
    while (count > 0)
        *end++ = reversed[--count];
}

// A fault outside the code under test: said, then the fault's signal with
// its default action, which the kernel delivers as the handler returns.
void EndOnForeignFault(int signalNumber, void* machineContext) {
    char message[256];
    char* end = message;
    AppendText(end, program_invocation_short_name);
    AppendText(end, ": signal ");
    AppendNumber(end, static_cast<unsigned>(signalNumber), 10, 1);
    AppendText(end, " at 0x");
    AppendNumber(end, InstructionAt(machineContext), 16, 8);
    AppendText(end, ", outside the routine under test: the program cannot go on safely "
                    "and ends.\n");
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, message, static_cast<std::size_t>(end - message));
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    raise(signalNumber);
}

thread_local TGuardFrame* InnermostFrame = nullptr;
// The frame whose time limit runs; the limit ends it, whatever guards lie inside.
thread_local TGuardFrame* LimitedFrame = nullptr;

std::mutex InstallationLock;
int ActiveGuards = 0; // guarded by InstallationLock
std::array<struct sigaction, GuardedSignals.size()> EarlierActions{};

std::size_t SignalSlot(int signalNumber) {
    std::size_t slot = 0;
    while (GuardedSignals[slot] != signalNumber)
        ++slot;
    return slot;
}

// A fault on a thread without a guard belongs to whoever handled it before.
void ForwardToEarlierHandler(int signalNumber, siginfo_t* info, void* machineContext) {
    const struct sigaction& earlier = EarlierActions[SignalSlot(signalNumber)];
    if (earlier.sa_flags & SA_SIGINFO) {
        earlier.sa_sigaction(signalNumber, info, machineContext);
    } else if (earlier.sa_handler == SIG_DFL || earlier.sa_handler == SIG_IGN) {
        // A fault cannot be ignored: the instruction would fault again at once.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
    } else {
        earlier.sa_handler(signalNumber);
    }
}

void OnFault(int signalNumber, siginfo_t* info, void* machineContext) {
    if (signalNumber == TimeLimitSignal && info->si_code == SI_TIMER) {
        // A limit's signal that comes after its body ended is dropped.
        TGuardFrame* frame = LimitedFrame;
        if (!frame)
            return;
        if (!InterruptedIn(frame->Stoppable, machineContext)) {
            struct itimerspec again {};
            again.it_value.tv_nsec = RetryNanoseconds;
            timer_settime(frame->Timer, 0, &again, nullptr);
            return;
        }
        siglongjmp(frame->Resume, signalNumber);
    }
    if (TGuardFrame* frame = InnermostFrame) {
        if (!FaultedIn(frame->Stoppable, signalNumber, machineContext))
            return EndOnForeignFault(signalNumber, machineContext);
        siglongjmp(frame->Resume, signalNumber);
    }
    ForwardToEarlierHandler(signalNumber, info, machineContext);
}

class TFaultHandlersInstalled {
public:
    TFaultHandlersInstalled() {
        std::lock_guard lock(InstallationLock);
        if (ActiveGuards++ > 0)
            return;
        struct sigaction action {};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (std::size_t slot = 0; slot < GuardedSignals.size(); ++slot)
            sigaction(GuardedSignals[slot], &action, &EarlierActions[slot]);
    }
    ~TFaultHandlersInstalled() {
        std::lock_guard lock(InstallationLock);
        if (--ActiveGuards > 0)
            return;
        for (std::size_t slot = 0; slot < GuardedSignals.size(); ++slot)
            sigaction(GuardedSignals[slot], &EarlierActions[slot], nullptr);
    }
    TFaultHandlersInstalled(const TFaultHandlersInstalled&) = delete;
    TFaultHandlersInstalled& operator=(const TFaultHandlersInstalled&) = delete;
};

// The calling thread's signal stack while its outermost guard runs; a stack
// the thread had already is used as it is.
class TSignalStackInstalled {
public:
    TSignalStackInstalled() {
        if (Depth++ > 0)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        Memory = std::make_unique<char[]>(SignalStackSize);
        stack_t own{};
        own.ss_sp = Memory.get();
        own.ss_size = SignalStackSize;
        Installed = sigaltstack(&own, nullptr) == 0;
    }
    ~TSignalStackInstalled() {
        if (--Depth > 0 || !Installed)
            return;
        stack_t disabled{};
        disabled.ss_flags = SS_DISABLE;
        sigaltstack(&disabled, nullptr);
        Installed = false;
        Memory.reset();
    }
    TSignalStackInstalled(const TSignalStackInstalled&) = delete;
    TSignalStackInstalled& operator=(const TSignalStackInstalled&) = delete;

private:
    static thread_local int Depth;
    static thread_local bool Installed;
    static thread_local std::unique_ptr<char[]> Memory;
};

thread_local int TSignalStackInstalled::Depth = 0;
thread_local bool TSignalStackInstalled::Installed = false;
thread_local std::unique_ptr<char[]> TSignalStackInstalled::Memory;

// A timer of the calling thread that signals it once, when armed.
class TThreadTimeLimit {
public:
    TThreadTimeLimit() {
        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = TimeLimitSignal;
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
        Created = timer_create(CLOCK_MONOTONIC, &event, &Timer) == 0;
    }
    timer_t Id() const { return Timer; }
    // Signals `nanoseconds` from now.
    void Arm(std::int64_t nanoseconds) {
        if (!Created)
            return;
        struct itimerspec once {};
        once.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        once.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        timer_settime(Timer, 0, &once, nullptr);
    }
    // A signal the timer sent just before it was deleted is taken here, so
    // that it never reaches the handler that was there before the guard.
    ~TThreadTimeLimit() {
        if (!Created)
            return;
        timer_delete(Timer);
        sigset_t limit;
        sigemptyset(&limit);
        sigaddset(&limit, TimeLimitSignal);
        const struct timespec none {};
        siginfo_t info;
        while (sigtimedwait(&limit, &info, &none) == TimeLimitSignal) {
        }
    }
    TThreadTimeLimit(const TThreadTimeLimit&) = delete;
    TThreadTimeLimit& operator=(const TThreadTimeLimit&) = delete;

private:
    timer_t Timer{};
    bool Created = false;
};

bool RunCatchingExceptions(void (*body)(void*), void* context) {
    try {
        body(context);
        return true;
    } catch (...) {
        return false;
    }
}

// `limitNanoseconds` 0: no time limit.
int RunGuarded(void (*body)(void*), void* context, std::int64_t limitNanoseconds,
               const TCodeUnderTest& stoppable) {
    TFaultHandlersInstalled installed;
    TSignalStackInstalled stack;
    TGuardFrame frame;
    frame.Outer = InnermostFrame;
    TGuardFrame* const outerLimited = LimitedFrame;
    // Outside the jump's reach: its destructor runs however the body ends.
    std::optional<TThreadTimeLimit> limit;
    // The saved signal mask is restored on the way back, so the fault signal
    // is not left blocked.
    if (const int faultSignal = sigsetjmp(frame.Resume, 1); faultSignal != 0) {
        InnermostFrame = frame.Outer;
        LimitedFrame = outerLimited;
        return faultSignal;
    }
    frame.Stoppable = stoppable;
    InnermostFrame = &frame;
    if (limitNanoseconds > 0) {
        // The frame is the limit's before the timer can fire.
        limit.emplace();
        frame.Timer = limit->Id();
        LimitedFrame = &frame;
        limit->Arm(limitNanoseconds);
    }
    const bool completed = RunCatchingExceptions(body, context);
    InnermostFrame = frame.Outer;
    LimitedFrame = outerLimited;
    return completed ? 0 : -1;
}

} // namespace

int RunFaultGuardedForSignal(void (*body)(void* context), void* context) {
    return RunGuarded(body, context, 0, TCodeUnderTest{});
}

int RunFaultGuardedForSignal(void (*body)(void* context), void* context,
                             std::int64_t limitNanoseconds, TStoppableCode stoppable,
                             TStoppableCode other) {
    return RunGuarded(body, context, limitNanoseconds > 0 ? limitNanoseconds : 1,
                      TCodeUnderTest{stoppable, other});
}

bool RunFaultGuarded(void (*body)(void* context), void* context) {
    return RunFaultGuardedForSignal(body, context) == 0;
}
