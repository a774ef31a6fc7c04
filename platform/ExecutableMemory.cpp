/*
 * Gives mapped pages a single owner: a move leaves its source with a null start, which the
 * destructor takes as nothing to unmap.
 */
#include "platform/ExecutableMemory.h"

#include <sys/mman.h>
#include <utility>

TExecutablePages::~TExecutablePages() {
    if (Begin != nullptr)
        munmap(Begin, Length);
}

TExecutablePages::TExecutablePages(TExecutablePages&& other) noexcept
    : Begin(std::exchange(other.Begin, nullptr)), Length(std::exchange(other.Length, 0)) {}

TExecutablePages& TExecutablePages::operator=(TExecutablePages&& other) noexcept {
    if (this == &other)
        return *this;
    // Holds the old pages, which are unmapped on return.
    TExecutablePages released(std::move(*this));
    Begin = std::exchange(other.Begin, nullptr);
    Length = std::exchange(other.Length, 0);
    return *this;
}
