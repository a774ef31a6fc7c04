/*
 * Turns routines as they lie in memory into instruction listings. A built-in copy's bytes are
 * taken from its function pointer, bounded by the end of the block and then cut after the first
 * return, while a loaded copy brings its own size and is listed whole. Both paths end in ListCode,
 * and the combined list puts the built-in copies before the loaded ones.
 */
#include "listing/CopyListings.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace {

// No built-in routine is longer; the block's end bounds the last one.
constexpr std::size_t LongestBuiltInRoutine = 64;

std::uint32_t AddressOf(const void* code) {
    // Keeps the low 32 bits of the pointer, the width of a listing's Address.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code));
}

} // namespace

TCodeListing BuiltInCopyListing(const TCandidatePlacement& candidates, const TCandidate& candidate,
                                TAsmSyntax syntax, std::optional<double> bestSliceCyclesPerCall) {
    const TCandidateBlock block = candidates.Block();
    const auto* start = reinterpret_cast<const unsigned char*>(candidates.Function(candidate));
    const auto left = static_cast<std::size_t>(block.Start + block.Size - start);
    // With 40 bytes left before the block's end the span is 40 long, not 64, so the search for the
    // return reads nothing past the block.
    const std::span<const unsigned char> slot(start, std::min(left, LongestBuiltInRoutine));
    return ListCode(std::string(candidate.DisplayName), slot.first(RoutineLengthToReturn(slot)),
                    AddressOf(start), syntax, bestSliceCyclesPerCall);
}

TCodeListing LoadedCopyListing(const TLoadedCopy& copy, TAsmSyntax syntax,
                               std::optional<double> bestSliceCyclesPerCall) {
    const auto* start = reinterpret_cast<const unsigned char*>(copy.Function);
    return ListCode(copy.DisplayName, {start, copy.Size}, AddressOf(start), syntax,
                    bestSliceCyclesPerCall);
}

std::vector<TCodeListing> CopyListings(const TCandidatePlacement& candidates,
                                       const std::vector<TLoadedCopy>& loaded, TAsmSyntax syntax) {
    std::vector<TCodeListing> listings;
    for (const TCandidate& candidate : CandidateTable)
        listings.push_back(BuiltInCopyListing(candidates, candidate, syntax));
    for (const TLoadedCopy& copy : loaded)
        listings.push_back(LoadedCopyListing(copy, syntax));
    return listings;
}
