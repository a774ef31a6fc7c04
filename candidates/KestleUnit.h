#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// A candidate's register interface: A in EAX, B in EDX, the larger in EAX.
// regparm(2) is exactly that interface for a 32-bit caller.
using TMaxFunction = std::int32_t(__attribute__((regparm(2))) *)(std::int32_t a, std::int32_t b);

extern "C" {
// The one pointer through which every test calls the selected candidate.
extern TMaxFunction ActiveMaxFunction;

std::int32_t __attribute__((regparm(2))) LibraryMax(std::int32_t a, std::int32_t b);
}

struct TCandidate {
    int Index;
    std::string_view DisplayName;
    std::string_view Implementation;
    char Copy;
    unsigned Residue;
    TMaxFunction Function;
};

constexpr int CandidateCount = 24;
extern const std::array<TCandidate, CandidateCount> CandidateTable;

// The candidate at `index` of the list; an index outside the table raises
// "Invalid Function Number".
const TCandidate& CandidateAt(int index);

// The work of the candidate list's selection handler with the block as
// linked: makes the candidate at `index` active; an index outside the table
// raises and leaves the active function as it was.
void SelectActiveFunction(int index);

// The library's start-up: calls every filler once, in address order.
void InitializeCandidateLibrary();

// The candidate block as placed in the program, for checks of its bytes.
struct TCandidateBlock {
    const unsigned char* Start;
    std::size_t Size;
};
TCandidateBlock CandidateBlock();
