#pragma once
#include "candidates/KestleUnit.h"

#include <cstdint>

// The registers a routine must hand back as it found them, as bits.
enum TChangedRegister : std::uint32_t {
    crEbx = 1,
    crEsi = 2,
    crEdi = 4,
    crEbp = 8,
    crEsp = 16,
    crDirectionFlag = 32
};

extern "C" {
// Calls `function` with A in EAX and B in EDX, stores what it returned in
// EAX at `result`, and returns the TChangedRegister bits of the registers
// it did not hand back as it found them.
std::uint32_t CallUnderGuard(TMaxFunction function, std::int32_t a, std::int32_t b,
                             std::int32_t* result);
}
