#pragma once
#include "platform/ExecutableMemory.h"
#include "tests/support/ThisSystem.h"

#include <cerrno>

// Executable memory that the system grants `Granted` more times and then
// refuses, as a policy against executable memory does.
class TRefusingExecutableMemory final : public IExecutableMemory {
public:
    explicit TRefusingExecutableMemory(int granted = 0) : Granted(granted) {}

    int MapCode(std::span<const unsigned char> code, std::size_t offset,
                std::optional<TExecutablePages>& pages) override {
        ++Requests;
        if (Granted == 0)
            return EACCES;
        --Granted;
        return SystemExecutableMemory().MapCode(code, offset, pages);
    }

    int Granted;
    int Requests = 0;
};
