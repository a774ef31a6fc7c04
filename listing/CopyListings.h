#pragma once
#include "candidates/CandidatePlacement.h"
#include "candidates/LoadedCopies.h"
#include "listing/CodeListing.h"

#include <optional>
#include <vector>

// The listing of a built-in copy where `candidates` places the block now:
// its bytes up to and with its return.
TCodeListing BuiltInCopyListing(const TCandidatePlacement& candidates, const TCandidate& candidate,
                                TAsmSyntax syntax = TAsmSyntax::asIntel,
                                std::optional<double> bestSliceCyclesPerCall = std::nullopt);

// The listing of a loaded copy where it lies now: all its bytes.
TCodeListing LoadedCopyListing(const TLoadedCopy& copy, TAsmSyntax syntax = TAsmSyntax::asIntel,
                               std::optional<double> bestSliceCyclesPerCall = std::nullopt);

// The 24 in list order, then the loaded copies, without figures of runs.
std::vector<TCodeListing> CopyListings(const TCandidatePlacement& candidates,
                                       const std::vector<TLoadedCopy>& loaded, TAsmSyntax syntax);
