#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Runs `body` so that a processor fault inside it (invalid instruction,
// memory, bus or arithmetic fault, breakpoint) or an exception leaving it
// ends only the body. Returns true when the body ran to its end. While a
// guard runs its own handlers take the fault signals, on a signal stack of
// their own, so that a body that moved the stack pointer anywhere still ends
// cleanly; the process's earlier handlers are back in place when the
// outermost guard returns. Guards nest: a fault goes to the innermost guard
// of the faulting thread.
//
// A fault abandons the body's frames without running their destructors, so a
// guarded body keeps no objects that own resources across the code that may
// fault.
bool RunFaultGuarded(void (*body)(void* context), void* context);
// The same guard, telling how the body ended: 0 when it ran to its end, the
// signal number of its fault, or -1 when an exception left it.
int RunFaultGuardedForSignal(void (*body)(void* context), void* context);

// What RunFaultGuardedForSignal tells of a body that its time limit stopped.
constexpr int TimeLimitSignal = SIGALRM;

// The code of a routine under test, which a guard with a time limit stands
// for. The limit stops a body only there: interrupted anywhere else, such as
// in a library that the body called, it is stopped once it runs there again,
// so that no library is left halfway. And only a fault there is the body's:
// a fault anywhere else, in the program's own code or a library's, is one
// that nothing can carry on from, and it ends the program with a message on
// standard error and the fault's signal. A breakpoint counts where its
// instruction lies, the byte before where it stopped. Empty: anywhere, for
// both.
struct TStoppableCode {
    const void* Start = nullptr;
    std::size_t Size = 0;
};

// The same guard with a time limit: a body still running `limitNanoseconds`
// (above 0) after it began is stopped as a fault stops it, and
// TimeLimitSignal told. The limit is a timer of the calling thread alone,
// told apart from any other SIGALRM, which goes where it went before. A body
// that stays outside its stoppable code past its limit, for 0.1 s or as long
// again as the limit, cannot be stopped safely: it ends the program with a
// message. A limit the system cannot set raises, before the body runs. A
// routine under test throws nothing, so an exception that leaves the body is
// the program's own (std::bad_alloc): it goes on to the caller.
// `other`: a second routine under test, beside the first, such as a duel's.
int RunFaultGuardedForSignal(void (*body)(void* context), void* context,
                             std::int64_t limitNanoseconds, TStoppableCode stoppable = {},
                             TStoppableCode other = {});

template <typename Body>
int RunFaultGuardedForSignal(Body&& body, std::int64_t limitNanoseconds, TStoppableCode stoppable,
                             TStoppableCode other = {}) {
    return RunFaultGuardedForSignal(
        [](void* context) { (*static_cast<std::remove_reference_t<Body>*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&body)), limitNanoseconds, stoppable, other);
}

template <typename Body> bool RunFaultGuarded(Body&& body) {
    return RunFaultGuarded(
        [](void* context) { (*static_cast<std::remove_reference_t<Body>*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&body)));
}
