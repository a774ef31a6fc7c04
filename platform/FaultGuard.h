#pragma once
#include <type_traits>

// Runs `body` so that a processor fault inside it (invalid instruction,
// memory, bus or arithmetic fault) or an exception leaving it ends only the
// body. Returns true when the body ran to its end. While a guard runs its own
// handlers take the fault signals; the process's earlier handlers are back in
// place when the outermost guard returns. Guards nest: a fault goes to the
// innermost guard of the faulting thread.
//
// A fault abandons the body's frames without running their destructors, so a
// guarded body keeps no objects that own resources across the code that may
// fault.
bool RunFaultGuarded(void (*body)(void* context), void* context);
// The same guard, telling how the body ended: 0 when it ran to its end, the
// signal number of its fault, or -1 when an exception left it.
int RunFaultGuardedForSignal(void (*body)(void* context), void* context);

template <typename Body> bool RunFaultGuarded(Body&& body) {
    return RunFaultGuarded(
        [](void* context) { (*static_cast<std::remove_reference_t<Body>*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&body)));
}
