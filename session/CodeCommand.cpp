/*
 * Prints the instruction listings of the placed copies and can write the same listings as a JSON
 * document. RunCodeCommand places the block and the loaded routines, lists the copies, lets Chosen
 * pick those asked for, and hands one and the same vector to the text and to CodeListingJson, so
 * the two agree. A name that matches no copy raises its error before anything is printed.
 */
#include "session/CodeCommand.h"

#include "candidates/CandidatePlacement.h"
#include "candidates/LoadedCopies.h"
#include "listing/CopyListings.h"
#include "platform/KestleError.h"
#include "platform/WholeFile.h"
#include "record/JsonDocument.h"
#include "session/CandidateFiles.h"
#include "session/CommandLineSwitches.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr int JsonFormatVersion = 1;

// A boundary of 0 means that there is none, and an empty value says so in the document instead of
// a number.
TJson JsonBoundary(unsigned boundary) {
    return boundary == 0 ? TJson() : TJson(boundary);
}

// An instruction that does not decode keeps its address and bytes and has an empty value for its
// text. The offset in the line is the remainder of the address: with lines of 64 bytes, address
// 4144 gives 48.
TJson ListingJson(const TCodeListing& listing) {
    TJson lines = TJson::array();
    for (const TListedInstruction& instruction : listing.Instructions)
        lines.push_back({{"address", instruction.Address},
                         {"offsetMod64", instruction.OffsetInLine},
                         {"bytes", HexBytesText(instruction.Bytes)},
                         {"instruction", instruction.Decodes ? TJson(instruction.Text) : TJson()},
                         {"boundaryBefore", JsonBoundary(instruction.BoundaryBefore)},
                         {"straddles", JsonBoundary(instruction.Straddles)}});
    return {{"name", listing.Name},
            {"address", listing.Address},
            {"offsetMod64", listing.Address % CacheLineSize},
            {"length", listing.Length},
            {"instructions", listing.InstructionCount},
            {"linesTouched", listing.LinesTouched},
            {"bestSliceCyclesPerCall", JsonNumber(listing.BestSliceCyclesPerCall)},
            {"lines", std::move(lines)}};
}

// The listings asked for, in the order asked; all without names.
std::vector<TCodeListing> Chosen(std::vector<TCodeListing> all,
                                 const std::vector<std::string>& names) {
    if (names.empty())
        return all;
    std::vector<TCodeListing> chosen;
    for (const std::string& name : names) {
        const auto found = std::find_if(all.begin(), all.end(), [&](const TCodeListing& listing) {
            return listing.Name == name;
        });
        if (found == all.end()) {
            std::string known;
            for (const TCodeListing& listing : all)
                known += (known.empty() ? "" : ", ") + listing.Name;
            throw TRefusedRequest("--code: there is no copy \"" + name + "\"; the copies are " +
                                  known);
        }
        // Copied rather than moved out: a name asked for twice is found intact the second time and
        // listed twice.
        chosen.push_back(*found);
    }
    return chosen;
}

} // namespace

std::string CodeListingJson(const std::vector<TCodeListing>& listings, TBlockPlacement placement,
                            unsigned blockLineOffset, TAsmSyntax syntax) {
    TJson copies = TJson::array();
    for (const TCodeListing& listing : listings)
        copies.push_back(ListingJson(listing));
    const TJson document = {{"format", "kestle-bv code"},
                            {"version", JsonFormatVersion},
                            {"placement", PlacementName(placement)},
                            // As linked, "placement" leaves open where the linker put the block.
                            {"blockOffsetMod64", blockLineOffset},
                            {"syntax", syntax == TAsmSyntax::asAtt ? "att" : "intel"},
                            {"copies", std::move(copies)}};
    return JsonDocumentText(document);
}

void RunCodeCommand(const TCommandLineSwitches& switches, const TCodeCommandServices& services) {
    // Stands first so that a file that cannot be replaced is refused before any routine is
    // compiled or listed.
    if (switches.JsonFileName)
        services.WholeFiles.CheckReplaceable(*switches.JsonFileName);
    // Lives to the end of the function, as the references below and the placement written to the
    // document are taken from it.
    const TCommandCopies copies(switches, services.ExecutableMemory, services.RoutineFiles,
                                services.Tools, services.Console);
    const TCandidatePlacement& candidates = copies.Candidates;
    const TLoadedRoutines& loaded = copies.Loaded;
    const std::vector<TCodeListing> listings =
        Chosen(CopyListings(candidates, loaded.Copies(), switches.CodeSyntax),
               switches.CodeCopies.value_or(std::vector<std::string>{}));
    std::string text;
    for (const TCodeListing& listing : listings) {
        if (!text.empty())
            text += '\n';
        text += CodeListingText(listing);
    }
    // The flush brings out a write error that buffering would hide until later. The result is kept
    // and not raised at once, so that the document is still written when the output fails.
    const bool printed = static_cast<bool>(services.Output << text << std::flush);
    if (switches.JsonFileName)
        services.WholeFiles.Replace(*switches.JsonFileName,
                                    CodeListingJson(listings, candidates.Placement(),
                                                    LineOffsetOfBlock(candidates.Block()),
                                                    switches.CodeSyntax));
    // Raised last: by now the document, if one was asked for, has been written, and the message
    // can point to it.
    if (!printed)
        throw KestleError("Cannot write the listings to standard output." +
                          (switches.JsonFileName
                               ? " The document \"" + *switches.JsonFileName + "\" holds them."
                               : std::string()));
}
