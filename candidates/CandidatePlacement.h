#pragma once
#include "candidates/KestleUnit.h"
#include "platform/ExecutableMemory.h"

#include <array>
#include <optional>
#include <string>

// Where the candidate block lies: where the program was linked, or copied so
// that it starts 0, 16, 32 or 48 bytes into a 64-byte line. Every copy keeps
// its residue modulo 16; which copies cross a line moves with the block.
enum class TBlockPlacement {
    bpAsLinked,
    bpLineOffset0,
    bpLineOffset16,
    bpLineOffset32,
    bpLineOffset48
};

constexpr std::size_t CacheLineSize = 64;

constexpr std::array<TBlockPlacement, 5> BlockPlacements = {
    TBlockPlacement::bpAsLinked, TBlockPlacement::bpLineOffset0, TBlockPlacement::bpLineOffset16,
    TBlockPlacement::bpLineOffset32, TBlockPlacement::bpLineOffset48};

// The block's offset in its 64-byte line; none as linked, where the linker chose it.
std::optional<unsigned> LineOffsetOf(TBlockPlacement placement);
// The placement at a line offset; none for an offset that is not 0, 16, 32 or 48.
std::optional<TBlockPlacement> PlacementAtLineOffset(unsigned offset);
// "as linked" or "line offset 32", as the batch's JSON and the comparison name it.
std::string PlacementName(TBlockPlacement placement);

// Where in its 64-byte line `block` starts. As linked that is where the
// linker put it, which may be an offset that a placement asks for too.
unsigned LineOffsetOfBlock(const TCandidateBlock& block);

// The candidates as the tests call them: the block at its current placement,
// as linked until moved.
class TCandidatePlacement {
public:
    explicit TCandidatePlacement(IExecutableMemory& memory);
    // A candidate of the released block no longer stays active: the library
    // routine takes its place.
    ~TCandidatePlacement();
    TCandidatePlacement(const TCandidatePlacement&) = delete;
    TCandidatePlacement& operator=(const TCandidatePlacement&) = delete;

    TBlockPlacement Placement() const { return Current; }
    // The block where it lies now.
    TCandidateBlock Block() const;
    // The routine of `candidate` where the block lies now.
    TMaxFunction Function(const TCandidate& candidate) const;

    // Moves the block and makes its candidate 0 active, the way start-up
    // selects the first item; the report keeps every line. Where the system
    // refuses executable memory it raises and the placement stays as it was.
    void PlaceAt(TBlockPlacement placement);

    // The selection handler's work at this placement.
    void SelectActiveFunction(int index) const;

private:
    IExecutableMemory& Memory;
    TBlockPlacement Current = TBlockPlacement::bpAsLinked;
    // Empty as linked.
    std::optional<TExecutablePages> Pages;
};
