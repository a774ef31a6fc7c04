/*
 * Estimates the address space the window toolkit will still take and tries out whether that much
 * can be reserved, giving a message for the user when it cannot.
 */
#include "platform/AddressSpace.h"

#include <sys/mman.h>
#include <sys/resource.h>

namespace {

constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t ToolkitThreads = 10;
constexpr std::size_t ToolkitImagesBytes = 16 * MiB;
// glibc gives a thread this stack when ulimit -s is unlimited.
constexpr std::size_t UnlimitedStackThreadBytes = 2 * MiB;

} // namespace

std::size_t ToolkitAddressSpaceNeed() {
    rlimit stack;
    std::size_t stackBytes = UnlimitedStackThreadBytes;
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
        stackBytes = static_cast<std::size_t>(stack.rlim_cur);
    // With 8 MiB stacks this is 10 * 8 + 16 = 96 MiB, with an unlimited stack 10 * 2 + 16 = 36
    // MiB.
    return ToolkitThreads * stackBytes + ToolkitImagesBytes;
}

std::optional<std::string> AddressSpaceShortfall(std::size_t needed) {
    rlimit limit;
    // A limit that cannot be read counts as none.
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    // Reserving the room, without touching it, shows whether it is there.
    void* room =
        mmap(nullptr, needed, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED) {
        // Given back at once: the answer holds only until something else maps memory.
        munmap(room, needed);
        return std::nullopt;
    }
    return "Not enough memory to start: the address space is limited to " +
           std::to_string(limit.rlim_cur / MiB) + " MiB (ulimit -v), and the window needs about " +
           std::to_string(needed / MiB) +
           " MiB more than the program has taken so far. Raise the limit, or lower the stack "
           "size (ulimit -s), which every thread takes.";
}
