#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The processors this process may run on, in ascending order.
inline std::vector<int> AllowedProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    EXPECT_EQ(sched_getaffinity(getpid(), sizeof allowed, &allowed), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(static_cast<std::size_t>(cpu), &allowed))
            processors.push_back(cpu);
    return processors;
}

// The set of the given processors, as sched_setaffinity takes it.
inline cpu_set_t ProcessorSet(std::initializer_list<int> processors) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : processors)
        CPU_SET(static_cast<std::size_t>(cpu), &set);
    return set;
}

inline std::size_t ThreadsOfThisProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// True once the process is back to `count` threads; gives up after a while.
inline bool ThreadsEndUntil(std::size_t count) {
    for (int attempt = 0; attempt < 2000 && ThreadsOfThisProcess() != count; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ThreadsOfThisProcess() == count;
}
