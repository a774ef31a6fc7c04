#include "platform/linux/SystemServices.h"

#include "platform/OsCall.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Gated threads do little; the default stacks of one thread per processor
// would take much of a 32-bit address space on a machine with many processors.
constexpr std::size_t ThreadStackSize = 256 * 1024;

cpu_set_t ProcessAffinity() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    CheckOsCall(sched_getaffinity(getpid(), sizeof allowed, &allowed) == 0);
    return allowed;
}

// What a thread and its handle share; it lives until both are done with it,
// and with it the work and all that the work holds.
struct TGate {
    enum class TState { Waiting, Released, Cancelled };
    std::mutex Lock;
    std::condition_variable Changed;
    TState State = TState::Waiting;
    bool WorkEnded = false;
    std::function<void()> Work;
};

void* RunGatedThread(void* parameter) {
    const std::unique_ptr<std::shared_ptr<TGate>> owner(
        static_cast<std::shared_ptr<TGate>*>(parameter));
    TGate& gate = **owner;
    {
        std::unique_lock lock(gate.Lock);
        gate.Changed.wait(lock, [&] { return gate.State != TGate::TState::Waiting; });
        if (gate.State == TGate::TState::Cancelled)
            return nullptr;
    }
    gate.Work();
    const std::lock_guard lock(gate.Lock);
    gate.WorkEnded = true;
    gate.Changed.notify_all();
    return nullptr;
}

class TGatedThread final : public IGatedThread {
public:
    explicit TGatedThread(std::function<void()> work) : Gate(std::make_shared<TGate>()) {
        Gate->Work = std::move(work);
        auto threadsShare = std::make_unique<std::shared_ptr<TGate>>(Gate);
        pthread_attr_t attributes;
        CheckOsErrorCode(pthread_attr_init(&attributes));
        const int stackSet = pthread_attr_setstacksize(&attributes, ThreadStackSize);
        const int created = stackSet != 0 ? stackSet
                                          : pthread_create(&Thread, &attributes, RunGatedThread,
                                                           threadsShare.get());
        pthread_attr_destroy(&attributes);
        CheckOsErrorCode(created);
        threadsShare.release(); // the thread frees it as it ends
    }

    ~TGatedThread() override {
        bool threadEnding;
        {
            const std::lock_guard lock(Gate->Lock);
            if (Gate->State == TGate::TState::Waiting)
                Gate->State = TGate::TState::Cancelled;
            threadEnding = Gate->State == TGate::TState::Cancelled || Gate->WorkEnded;
            Gate->Changed.notify_all();
        }
        // A thread still at work is not waited for here: it keeps its share of
        // the gate and ends on its own.
        if (threadEnding)
            pthread_join(Thread, nullptr);
        else
            pthread_detach(Thread);
    }

    TGatedThread(const TGatedThread&) = delete;
    TGatedThread& operator=(const TGatedThread&) = delete;

    void PinToProcessor(unsigned index) override {
        const cpu_set_t allowed = ProcessAffinity();
        unsigned seen = 0;
        for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed))
                continue;
            if (seen++ == index) {
                cpu_set_t only;
                CPU_ZERO(&only);
                CPU_SET(cpu, &only);
                CheckOsErrorCode(pthread_setaffinity_np(Thread, sizeof only, &only));
                return;
            }
        }
        RaiseOsError(EINVAL);
    }

    void Release() override {
        const std::lock_guard lock(Gate->Lock);
        Gate->State = TGate::TState::Released;
        Gate->Changed.notify_all();
    }

    void AwaitEnd(std::chrono::steady_clock::time_point deadline) override {
        std::unique_lock lock(Gate->Lock);
        // A wait that runs out leaves no error code behind.
        if (!Gate->Changed.wait_until(lock, deadline, [&] { return Gate->WorkEnded; }))
            RaiseOsError(0);
    }

private:
    std::shared_ptr<TGate> Gate;
    pthread_t Thread{};
};

class TSystemProcessorThreads final : public IProcessorThreads {
public:
    unsigned OnlineProcessorCount() const override {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        CheckOsCall(online > 0);
        return static_cast<unsigned>(online);
    }

    unsigned UsableProcessorCount() const override {
        const cpu_set_t allowed = ProcessAffinity();
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }

    std::unique_ptr<IGatedThread> CreateGated(std::function<void()> work) override {
        return std::make_unique<TGatedThread>(std::move(work));
    }
};

} // namespace

IProcessorThreads& SystemProcessorThreads() {
    static TSystemProcessorThreads threads;
    return threads;
}
