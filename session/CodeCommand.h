#pragma once
#include "listing/CodeListing.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class IBoundedFiles;
class IToolRuns;
class IExecutableMemory;
class IWholeFiles;
struct TCommandLineSwitches;
enum class TBlockPlacement;

// What `--code` works with.
struct TCodeCommandServices {
    std::ostream& Output;  // the listings
    std::ostream& Console; // the routines of --candidates files that did not load
    IWholeFiles& WholeFiles;
    IExecutableMemory& ExecutableMemory;
    IBoundedFiles& RoutineFiles;
    // Where a routine given as source is compiled.
    IToolRuns& Tools;
};

// The listings' document: the placement and, per copy, its figures and
// instructions (docs/code-listing-json.md).
std::string CodeListingJson(const std::vector<TCodeListing>& listings, TBlockPlacement placement,
                            unsigned blockLineOffset, TAsmSyntax syntax);

// `--code[=NAME,...]`: loads the routines of the --candidates files, places
// the block and the copies where --line-offset says, prints the listings of
// the copies named (all without names) and, with --json, writes their
// document. A name that is no copy raises TRefusedRequest naming the copies;
// the file is checked before anything is placed.
void RunCodeCommand(const TCommandLineSwitches& switches, const TCodeCommandServices& services);
