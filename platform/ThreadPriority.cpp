#include "platform/ThreadPriority.h"

#include "platform/KestleError.h"

#include <cerrno>

namespace {

[[noreturn]] void RaisePriorityError() {
    throw KestleError("SetThreadPriority to THREAD_PRIORITY_ABOVE_NORMAL failed");
}

} // namespace

TPriorityRaise RaiseThreadPriorityAboveNormal(IThreadScheduler& scheduler) {
    int nice = NormalNice;
    if (scheduler.CurrentNice(nice) != 0)
        RaisePriorityError();
    if (nice <= AboveNormalNice)
        return TPriorityRaise::prRaised;
    const int error = scheduler.SetCurrentNice(AboveNormalNice);
    if (error == EACCES || error == EPERM)
        return TPriorityRaise::prNotPermitted;
    if (error != 0)
        RaisePriorityError();
    return TPriorityRaise::prRaised;
}
