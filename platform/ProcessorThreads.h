#pragma once
#include <chrono>
#include <functional>
#include <memory>

// A thread that waits at its start gate until it is released, so that it can
// be bound to a processor before it runs. Dropping the handle of a thread that
// was never released ends that thread without running its work; a released
// thread that is still working goes on alone and ends by itself, owning
// whatever its work holds.
class IGatedThread {
public:
    virtual ~IGatedThread() = default;
    // Binds the thread to processor `index` of those the process may run on,
    // counted from 0 (see IProcessorThreads::UsableProcessorCount).
    virtual void PinToProcessor(unsigned index) = 0;
    virtual void Release() = 0;
    // Returns once the work has ended; raises through the OS-call check when
    // it has not ended by `deadline`.
    virtual void AwaitEnd(std::chrono::steady_clock::time_point deadline) = 0;
};

// Threads bound one to each processor. Every failure raises through the
// OS-call check.
class IProcessorThreads {
public:
    virtual ~IProcessorThreads() = default;
    // The number of processors the system has online, whatever the process's
    // affinity: what describes the machine.
    virtual unsigned OnlineProcessorCount() const = 0;
    // The number of processors that the process may run on (its affinity set).
    virtual unsigned UsableProcessorCount() const = 0;
    virtual std::unique_ptr<IGatedThread> CreateGated(std::function<void()> work) = 0;
};
