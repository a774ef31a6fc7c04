#include "platform/linux/SystemServices.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

// Pages as near below the program's own code as are free: on AMD family 26
// model 2 a copy in pages the system placed far above ran 5 to 25% slower
// than the same bytes where the program was linked, and near pages close most
// of that gap. Elsewhere nearness costs nothing.
void* MapNearTheProgram(std::size_t size) {
    constexpr std::uintptr_t Step = 1024 * 1024;
    constexpr int Tries = 64;
    const auto code = reinterpret_cast<std::uintptr_t>(&MapNearTheProgram) / Step * Step;
    for (int attempt = 1; attempt <= Tries; ++attempt) {
        const std::uintptr_t below = static_cast<std::uintptr_t>(attempt) * Step + size;
        if (code < below)
            break;
        void* const hint = reinterpret_cast<void*>((code - below) / Step * Step);
        void* const start = mmap(hint, size, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (start == hint)
            return start;
        // A kernel that knows no MAP_FIXED_NOREPLACE takes the hint as a hint.
        if (start != MAP_FAILED)
            munmap(start, size);
    }
    return mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

class TSystemExecutableMemory final : public IExecutableMemory {
public:
    int MapCode(std::span<const unsigned char> code, std::size_t offset,
                std::optional<TExecutablePages>& pages) override {
        const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t size = (offset + code.size() + pageSize - 1) / pageSize * pageSize;
        void* start = MapNearTheProgram(size);
        if (start == MAP_FAILED)
            return errno;
        // Owned from here on, so that a refused protection releases the pages.
        TExecutablePages mapped(static_cast<unsigned char*>(start), size);
        std::memcpy(static_cast<unsigned char*>(start) + offset, code.data(), code.size());
        if (mprotect(start, size, PROT_READ | PROT_EXEC) != 0)
            return errno;
        pages.emplace(std::move(mapped));
        return 0;
    }
};

} // namespace

IExecutableMemory& SystemExecutableMemory() {
    static TSystemExecutableMemory memory;
    return memory;
}
