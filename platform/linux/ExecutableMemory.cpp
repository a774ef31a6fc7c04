#include "platform/linux/SystemServices.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

class TSystemExecutableMemory final : public IExecutableMemory {
public:
    int MapCode(std::span<const unsigned char> code, std::size_t offset,
                std::optional<TExecutablePages>& pages) override {
        const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t size = (offset + code.size() + pageSize - 1) / pageSize * pageSize;
        void* start =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
