#pragma once
#include "candidates/CandidatePlacement.h"
#include "candidates/RoutineFile.h"
#include "platform/FaultGuard.h"

#include <optional>
#include <string>
#include <vector>

// One of the four places of a loaded routine, called like a built-in copy.
struct TLoadedCopy {
    // The routine's name and the copy's letter: "MyMax_a".
    std::string DisplayName;
    std::string RoutineName;
    char Copy;
    // Of its address modulo 16: 0, 4, 8 or 12 for copies a to d.
    unsigned Residue;
    std::size_t Size;
    TMaxFunction Function;
};

constexpr unsigned LoadedCopyCount = 4;

// Where a fault or a time limit stops the copy rather than the program: its
// bytes and the breakpoint right after them, which a routine that runs off
// its end meets.
TStoppableCode CodeOf(const TLoadedCopy& copy);

// The routines loaded from files, each placed four times as the built-in
// copies are: at residues 0, 4, 8 and 12 modulo 16 of a 64-byte line that
// the block's line offset moves, in pages written first and then made read
// and execute.
class TLoadedRoutines {
public:
    explicit TLoadedRoutines(IExecutableMemory& memory);

    // Adds `routines` at the current placement. Raises KestleError, and
    // keeps what was loaded, when a name is loaded already, when more than
    // MostRoutines would be loaded, or when the system refuses the pages.
    void Add(const std::vector<TLoadedRoutine>& routines);
    // Places every copy again, at the line offset of `placement`.
    void PlaceAt(TBlockPlacement placement);
    void Unload();

    const std::vector<TLoadedRoutine>& Routines() const { return Loaded; }
    const std::vector<TLoadedCopy>& Copies() const { return Placed; }
    // The copies' line offset: that of the block's placement.
    unsigned LineOffset() const { return Offset; }

private:
    void Place(const std::vector<TLoadedRoutine>& routines, unsigned lineOffset);

    IExecutableMemory& Memory;
    std::vector<TLoadedRoutine> Loaded;
    std::vector<TLoadedCopy> Placed;
    std::optional<TExecutablePages> Pages;
    unsigned Offset;
};
