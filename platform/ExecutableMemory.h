#pragma once
#include <cstddef>
#include <optional>
#include <span>

// Pages that hold code copied in at run time; released when their owner ends.
class TExecutablePages {
public:
    TExecutablePages(unsigned char* start, std::size_t size) noexcept
        : Begin(start), Length(size) {}
    ~TExecutablePages();
    TExecutablePages(TExecutablePages&& other) noexcept;
    TExecutablePages& operator=(TExecutablePages&& other) noexcept;

    const unsigned char* Start() const { return Begin; }
    std::size_t Size() const { return Length; }

private:
    unsigned char* Begin;
    std::size_t Length;
};

// Memory for code made at run time. The pages are written while writable and
// then made read and execute: they are never writable and executable at once.
class IExecutableMemory {
public:
    virtual ~IExecutableMemory() = default;
    // Fresh pages whose bytes from `offset` on are `code`. Returns 0, or the
    // error number of the system's refusal, and then `pages` stays empty.
    virtual int MapCode(std::span<const unsigned char> code, std::size_t offset,
                        std::optional<TExecutablePages>& pages) = 0;
};
