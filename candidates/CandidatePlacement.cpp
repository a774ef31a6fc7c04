/*
 * Copies the linked candidate block into executable pages at a chosen offset in a 64-byte line and
 * hands out the candidates' addresses there. PlaceAt replaces the pages and the placement
 * together; Block and Function work out addresses from both at each call, so a pointer taken
 * before a move does not follow it. Pages is empty exactly while the placement is as linked.
 */
#include "candidates/CandidatePlacement.h"

#include <cstdint>

#include "platform/KestleError.h"

#include <cstring>
#include <utility>

namespace {

const unsigned char* AddressOf(TMaxFunction function) {
    return reinterpret_cast<const unsigned char*>(function);
}

bool ActiveFunctionLiesIn(const TExecutablePages& pages) {
    const unsigned char* active = AddressOf(ActiveMaxFunction);
    return active >= pages.Start() && active < pages.Start() + pages.Size();
}

} // namespace

std::optional<unsigned> LineOffsetOf(TBlockPlacement placement) {
    switch (placement) {
    case TBlockPlacement::bpAsLinked:
        return std::nullopt;
    case TBlockPlacement::bpLineOffset0:
        return 0;
    case TBlockPlacement::bpLineOffset16:
        return 16;
    case TBlockPlacement::bpLineOffset32:
        return 32;
    case TBlockPlacement::bpLineOffset48:
        return 48;
    }
    return std::nullopt;
}

std::optional<TBlockPlacement> PlacementAtLineOffset(unsigned offset) {
    // As linked has no offset, and an empty optional equals no number, so that placement never
    // matches; 16 finds bpLineOffset16, 17 finds none.
    for (TBlockPlacement placement : BlockPlacements)
        if (LineOffsetOf(placement) == offset)
            return placement;
    return std::nullopt;
}

std::string PlacementName(TBlockPlacement placement) {
    const auto lineOffset = LineOffsetOf(placement);
    return lineOffset ? "line offset " + std::to_string(*lineOffset) : "as linked";
}

unsigned LineOffsetOfBlock(const TCandidateBlock& block) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(block.Start) % CacheLineSize);
}

TCandidatePlacement::TCandidatePlacement(IExecutableMemory& memory) : Memory(memory) {}

TCandidatePlacement::~TCandidatePlacement() {
    // Pages is released only after this body, as a member, so its range can still be compared
    // here.
    if (Pages && ActiveFunctionLiesIn(*Pages))
        ActiveMaxFunction = LibraryMax;
}

TCandidateBlock TCandidatePlacement::Block() const {
    const TCandidateBlock linked = CandidateBlock();
    if (!Pages)
        return linked;
    return {Pages->Start() + *LineOffsetOf(Current), linked.Size};
}

TMaxFunction TCandidatePlacement::Function(const TCandidate& candidate) const {
    if (!Pages)
        return candidate.Function;
    // A candidate keeps its distance from the block's start: one 64 bytes into the linked block
    // lies at Pages->Start() + 80 at line offset 16.
    const std::ptrdiff_t offsetInBlock = AddressOf(candidate.Function) - CandidateBlock().Start;
    return reinterpret_cast<TMaxFunction>(Block().Start + offsetInBlock);
}

void TCandidatePlacement::PlaceAt(TBlockPlacement placement) {
    std::optional<TExecutablePages> placed;
    if (const auto lineOffset = LineOffsetOf(placement)) {
        const TCandidateBlock linked = CandidateBlock();
        if (const int error = Memory.MapCode({linked.Start, linked.Size}, *lineOffset, placed))
            throw KestleError("Cannot place the candidate block at offset " +
                              std::to_string(*lineOffset) + " of a 64-byte line: the system " +
                              "refuses executable memory (" + std::strerror(error) + ")");
    }
    // The active function leaves the old pages before they are released.
    std::swap(Pages, placed);
    // Block() reads Current for the offset, so it must be set before the call of Function below;
    // the old pages live on in `placed` until the return.
    Current = placement;
    ActiveMaxFunction = Function(CandidateTable[0]);
}

void TCandidatePlacement::SelectActiveFunction(int index) const {
    ActiveMaxFunction = Function(CandidateAt(index));
}
