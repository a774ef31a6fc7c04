#include "platform/FaultGuard.h"

#include "platform/KestleError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
// How long past its limit a body may stay outside its stoppable code, at
// the least; else as long again as the limit. A body that never comes back
// there, such as a routine that jumped into the program's code and loops,
// cannot be stopped safely, and it ends the program with a message.
constexpr std::int64_t LeastRunawayNanoseconds = 100'000'000;

// The guard's timers carry this mark in their signal, so that a SIGALRM from
// anyone else (alarm(), kill) is never taken for a time limit.
constexpr char TimerMark = 0;

// The routines under test; all empty: anywhere.
using TCodeUnderTest = std::array<TStoppableCode, 2>;

struct TGuardFrame {
    sigjmp_buf Resume;
    TGuardFrame* Outer;
    TCodeUnderTest Stoppable;
    timer_t Timer{};
    // How many more times the limit looks again at a body outside its stoppable code.
    std::int64_t RetriesLeft = 0;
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

// Said, then `signalNumber` with its default action, which the kernel
// delivers as the handler returns.
void EndWithMessage(int signalNumber, const char* what, void* machineContext, const char* why) {
    char message[256];
    char* end = message;
    AppendText(end, program_invocation_short_name);
    AppendText(end, what);
    AppendText(end, " at 0x");
    AppendNumber(end, InstructionAt(machineContext), 16, 8);
    AppendText(end, why);
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, message, static_cast<std::size_t>(end - message));
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    raise(signalNumber);
}

// A fault outside the code under test.
void EndOnForeignFault(int signalNumber, void* machineContext) {
    char what[16];
    char* end = what;
    AppendText(end, ": signal ");
    AppendNumber(end, static_cast<unsigned>(signalNumber), 10, 1);
    *end = 0;
    EndWithMessage(signalNumber, what, machineContext,
                   ", outside the routine under test: the program cannot go on safely "
                   "and ends.\n");
}

// A body that stayed outside its stoppable code long past its limit.
void EndOnRunaway(void* machineContext) {
    EndWithMessage(TimeLimitSignal, ": the routine under test ran past its time limit",
                   machineContext,
                   ", outside its own code, where it cannot be stopped safely: the program "
                   "ends.\n");
}

bool FromGuardTimer(const siginfo_t* info) {
    return info->si_code == SI_TIMER && info->si_value.sival_ptr == &TimerMark;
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
    } else if (earlier.sa_handler == SIG_IGN && signalNumber == TimeLimitSignal) {
        // Not a fault: ignored as before the guard.
    } else if (earlier.sa_handler == SIG_DFL || earlier.sa_handler == SIG_IGN) {
        // A fault cannot be ignored: the instruction would fault again at once.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
    } else {
        earlier.sa_handler(signalNumber);
    }
}

void OnFault(int signalNumber, siginfo_t* info, void* machineContext) {
    if (signalNumber == TimeLimitSignal) {
        // Nobody's fault: a SIGALRM of someone else's goes where it went before.
        if (!FromGuardTimer(info))
            return ForwardToEarlierHandler(signalNumber, info, machineContext);
        // A limit's signal that comes after its body ended is dropped.
        TGuardFrame* frame = LimitedFrame;
        if (!frame)
            return;
        if (!InterruptedIn(frame->Stoppable, machineContext)) {
            if (frame->RetriesLeft-- <= 0)
                return EndOnRunaway(machineContext);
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

// A timer of the calling thread that signals it once, when armed; raises
// where the system gives none, so that no limit is lost without a word.
class TThreadTimeLimit {
public:
    TThreadTimeLimit() {
        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = TimeLimitSignal;
        event.sigev_value.sival_ptr = const_cast<char*>(&TimerMark);
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
        if (timer_create(CLOCK_MONOTONIC, &event, &Timer) != 0)
            throw KestleError(std::string("Cannot set the time limit of the routine under test: ") +
                              std::strerror(errno));
    }
    timer_t Id() const { return Timer; }
    // Signals `nanoseconds` from now.
    void Arm(std::int64_t nanoseconds) {
        struct itimerspec once {};
        once.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        once.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        timer_settime(Timer, 0, &once, nullptr);
    }
    // A signal the timer sent just before it was deleted is taken here, so
    // that it never reaches the handler that was there before the guard.
    // One of someone else's is raised again for its own handler.
    ~TThreadTimeLimit() {
        timer_delete(Timer);
        sigset_t limit;
        sigemptyset(&limit);
        sigaddset(&limit, TimeLimitSignal);
        const struct timespec none {};
        siginfo_t info;
        bool foreign = false;
        while (sigtimedwait(&limit, &info, &none) == TimeLimitSignal)
            foreign = foreign || !FromGuardTimer(&info);
        if (foreign)
            raise(TimeLimitSignal);
    }
    TThreadTimeLimit(const TThreadTimeLimit&) = delete;
    TThreadTimeLimit& operator=(const TThreadTimeLimit&) = delete;

private:
    timer_t Timer{};
};

// `limitNanoseconds` 0: no time limit. An exception that leaves the body
// ends it as -1 where `catchesExceptions`, else goes on to the caller.
int RunGuarded(void (*body)(void*), void* context, std::int64_t limitNanoseconds,
               const TCodeUnderTest& stoppable, bool catchesExceptions) {
    TFaultHandlersInstalled installed;
    TSignalStackInstalled stack;
    TGuardFrame frame;
    frame.Outer = InnermostFrame;
    frame.Stoppable = stoppable;
    TGuardFrame* const outerLimited = LimitedFrame;
    // Made before the jump's point and left as it is after, so that it is
    // sound however the body ends; its destructor runs on every way out.
    std::optional<TThreadTimeLimit> limit;
    if (limitNanoseconds > 0) {
        limit.emplace();
        frame.Timer = limit->Id();
        frame.RetriesLeft = std::max(limitNanoseconds, LeastRunawayNanoseconds) / RetryNanoseconds;
    }
    // The saved signal mask is restored on the way back, so the fault signal
    // is not left blocked.
    if (const int faultSignal = sigsetjmp(frame.Resume, 1); faultSignal != 0) {
        InnermostFrame = frame.Outer;
        LimitedFrame = outerLimited;
        return faultSignal;
    }
    InnermostFrame = &frame;
    if (limit) {
        // The frame is the limit's before the timer can fire.
        LimitedFrame = &frame;
        limit->Arm(limitNanoseconds);
    }
    int ending = 0;
    try {
        body(context);
    } catch (...) {
        if (!catchesExceptions) {
            InnermostFrame = frame.Outer;
            LimitedFrame = outerLimited;
            throw;
        }
        ending = -1;
    }
    InnermostFrame = frame.Outer;
    LimitedFrame = outerLimited;
    return ending;
}

} // namespace

int RunFaultGuardedForSignal(void (*body)(void* context), void* context) {
    return RunGuarded(body, context, 0, TCodeUnderTest{}, true);
}

int RunFaultGuardedForSignal(void (*body)(void* context), void* context,
                             std::int64_t limitNanoseconds, TStoppableCode stoppable,
                             TStoppableCode other) {
    if (limitNanoseconds <= 0)
        throw KestleError("A routine under test needs a time limit above 0 ns, not " +
                          std::to_string(limitNanoseconds));
    return RunGuarded(body, context, limitNanoseconds, TCodeUnderTest{stoppable, other}, false);
}

bool RunFaultGuarded(void (*body)(void* context), void* context) {
    return RunFaultGuardedForSignal(body, context) == 0;
}
