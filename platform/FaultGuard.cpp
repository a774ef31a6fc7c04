#include "platform/FaultGuard.h"

#include <array>
#include <csetjmp>
#include <csignal>
#include <mutex>

namespace {

constexpr std::array GuardedSignals{SIGILL, SIGSEGV, SIGBUS, SIGFPE};

struct TGuardFrame {
    sigjmp_buf Resume;
    TGuardFrame* Outer;
};

thread_local TGuardFrame* InnermostFrame = nullptr;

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
    if (TGuardFrame* frame = InnermostFrame)
        siglongjmp(frame->Resume, signalNumber);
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
        action.sa_flags = SA_SIGINFO;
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

bool RunCatchingExceptions(void (*body)(void*), void* context) {
    try {
        body(context);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

int RunFaultGuardedForSignal(void (*body)(void* context), void* context) {
    TFaultHandlersInstalled installed;
    TGuardFrame frame;
    frame.Outer = InnermostFrame;
    // The saved signal mask is restored on the way back, so the fault signal
    // is not left blocked.
    if (const int faultSignal = sigsetjmp(frame.Resume, 1); faultSignal != 0) {
        InnermostFrame = frame.Outer;
        return faultSignal;
    }
    InnermostFrame = &frame;
    const bool completed = RunCatchingExceptions(body, context);
    InnermostFrame = frame.Outer;
    return completed ? 0 : -1;
}

bool RunFaultGuarded(void (*body)(void* context), void* context) {
    return RunFaultGuardedForSignal(body, context) == 0;
}
