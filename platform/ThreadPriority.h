#pragma once

// The scheduling calls for the calling thread, in nice values: 0 is normal,
// lower runs sooner.
class IThreadScheduler {
public:
    virtual ~IThreadScheduler() = default;
    // The calling thread's nice value, or the error number of the failure.
    virtual int CurrentNice(int& nice) = 0;
    // Returns 0, or the error number of the failure.
    virtual int SetCurrentNice(int nice) = 0;
};

constexpr int NormalNice = 0;
constexpr int AboveNormalNice = NormalNice - 1;

enum class TPriorityRaise {
    prRaised,
    // The user may not raise a priority: the thread runs on at its priority.
    prNotPermitted,
};

// Raises the calling thread one step above normal for the rest of its life;
// a thread already at that priority or above is left as it is. Any failure
// other than a missing right raises "SetThreadPriority to
// THREAD_PRIORITY_ABOVE_NORMAL failed".
TPriorityRaise RaiseThreadPriorityAboveNormal(IThreadScheduler& scheduler);
