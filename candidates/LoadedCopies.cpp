/*
 * Lays out several copies of every loaded routine in one image, maps that image as executable
 * memory and lists the copies with their addresses. Add and PlaceAt both rebuild the whole image
 * through Place, so addresses of earlier copies do not outlast either call. Place changes the
 * members only once the mapping has succeeded.
 */
#include "candidates/LoadedCopies.h"

#include "platform/KestleError.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies a, b and c start 0, 4 and 8 bytes past the line offset; the 12 in LargestLead covers a
// copy index of at most 3.
constexpr unsigned ResidueStep = 4;
// Room for the largest line offset and residue before a copy's bytes.
constexpr std::size_t LargestLead = 48 + 12;
// What lies between the copies: a breakpoint stops a routine that runs off its end.
constexpr unsigned char Filler = 0xcc;

unsigned LineOffsetAt(TBlockPlacement placement) {
    if (const auto offset = LineOffsetOf(placement))
        return *offset;
    const auto linked = reinterpret_cast<std::uintptr_t>(CandidateBlock().Start);
    return static_cast<unsigned>(linked % CacheLineSize);
}

// Each copy has lines of its own, so that no copy's placement moves another's.
std::size_t SlotSize(const TLoadedRoutine& routine) {
    // Rounds up to whole lines: 6 bytes and the lead of 60 make 66, so the slot takes 128.
    return (routine.Bytes.size() + LargestLead + CacheLineSize - 1) / CacheLineSize * CacheLineSize;
}

} // namespace

// The filler follows every copy: a slot has room for the largest lead after the bytes.
TStoppableCode CodeOf(const TLoadedCopy& copy) {
    return {reinterpret_cast<const void*>(copy.Function), copy.Size + 1};
}

TLoadedRoutines::TLoadedRoutines(IExecutableMemory& memory)
    : Memory(memory), Offset(LineOffsetAt(TBlockPlacement::bpAsLinked)) {}

void TLoadedRoutines::Add(const std::vector<TLoadedRoutine>& routines) {
    std::vector<TLoadedRoutine> all = Loaded;
    for (const TLoadedRoutine& routine : routines) {
        // `all` grows inside the loop, so a name that occurs twice within `routines` is refused
        // too.
        if (std::any_of(all.begin(), all.end(),
                        [&](const TLoadedRoutine& other) { return other.Name == routine.Name; }))
            throw KestleError("Cannot load the routine " + routine.Name +
                              ": a routine of that name is loaded already.");
        all.push_back(routine);
    }
    if (all.size() > MostRoutines)
        throw KestleError(std::string("Cannot load ") +
                          (routines.size() == 1
                               ? "one more routine"
                               : std::to_string(routines.size()) + " more routines") +
                          ": at most " + std::to_string(MostRoutines) + " are loaded at once.");
    // Place comes first: if it raises, Loaded still matches the pages in use.
    Place(all, Offset);
    Loaded = std::move(all);
}

void TLoadedRoutines::PlaceAt(TBlockPlacement placement) {
    Place(Loaded, LineOffsetAt(placement));
}

void TLoadedRoutines::Unload() {
    // The copies go before the pages they point into. Offset stays, so a later Add uses the same
    // line offset.
    Placed.clear();
    Pages.reset();
    Loaded.clear();
}

void TLoadedRoutines::Place(const std::vector<TLoadedRoutine>& routines, unsigned lineOffset) {
    std::vector<unsigned char> image;
    struct TSpot {
        const TLoadedRoutine* Routine;
        unsigned Copy;
        std::size_t At;
    };
    // Holds offsets in the image, since addresses are known only after the mapping.
    std::vector<TSpot> spots;
    for (const TLoadedRoutine& routine : routines)
        for (unsigned copy = 0; copy < LoadedCopyCount; ++copy) {
            const std::size_t slot = image.size();
            image.resize(slot + SlotSize(routine), Filler);
            // Slots start at multiples of 64, so at line offset 32 the copy with index 2 lies 40
            // bytes into its line.
            const std::size_t at = slot + lineOffset + copy * ResidueStep;
            std::copy(routine.Bytes.begin(), routine.Bytes.end(),
                      image.begin() + static_cast<std::ptrdiff_t>(at));
            spots.push_back({&routine, copy, at});
        }
    std::optional<TExecutablePages> pages;
    // With nothing loaded there is no mapping, and no spots either, so `pages` is not dereferenced
    // below.
    if (!image.empty())
        if (const int error = Memory.MapCode(image, 0, pages))
            throw KestleError("Cannot place the loaded routines: the system refuses executable "
                              "memory (" +
                              std::string(std::strerror(error)) + ")");
    std::vector<TLoadedCopy> placed;
    for (const TSpot& spot : spots) {
        const char letter = static_cast<char>('a' + spot.Copy);
        placed.push_back({spot.Routine->Name + "_" + letter, spot.Routine->Name, letter,
                          spot.Copy * ResidueStep, spot.Routine->Bytes.size(),
                          reinterpret_cast<TMaxFunction>(pages->Start() + spot.At)});
    }
    Placed = std::move(placed);
    // Releases the previous mapping, after Placed has stopped referring to it.
    Pages = std::move(pages);
    Offset = lineOffset;
}
