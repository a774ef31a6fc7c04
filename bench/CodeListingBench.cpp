// The listings and the compile from source, each side by side with a
// reference in the same run:
// - listing the 24 copies with their marks (CopyListings and their text)
//   against a plain hex dump of the same bytes;
// - compiling and loading a small C routine (CompileRoutineText) against the
//   compiler alone on the same source, through the same tool runner.
// Each prints the ranges of milliseconds and of the ratio over the rounds.
//
//   bench_code_listing [rounds]

#include "BenchSupport.h"

#include "candidates/RoutineSource.h"
#include "listing/CopyListings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

const char* const Source =
    "__attribute__((regparm(2))) int MyMax(int a, int b) { return a > b ? a : b; }\n";

void Print(const char* what, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%s %.3f .. %.3f%s, median %.3f\n", what, values.front(), values.back(), unit,
                values[values.size() / 2]);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    InitializeCandidateLibrary();
    TCandidatePlacement candidates(RealServices().ExecutableMemory);
    candidates.PlaceAt(TBlockPlacement::bpLineOffset16);
    // The first listing loads the disassembler's tables: not timed.
    CopyListings(candidates, {}, TAsmSyntax::asIntel);
    std::vector<double> listings, dumps, listingRatios;
    std::size_t characters = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t dumpStart = Now();
        std::string dump;
        for (const TCandidate& candidate : CandidateTable) {
            const auto* start =
                reinterpret_cast<const unsigned char*>(candidates.Function(candidate));
            dump += HexBytesText({start, start + 16});
        }
        dumps.push_back(ElapsedSeconds(dumpStart) * 1000);
        const std::int64_t listingStart = Now();
        std::string text;
        for (const TCodeListing& listing : CopyListings(candidates, {}, TAsmSyntax::asIntel))
            text += CodeListingText(listing);
        listings.push_back(ElapsedSeconds(listingStart) * 1000);
        listingRatios.push_back(listings.back() / std::max(dumps.back(), 1e-6));
        characters = text.size();
    }
    std::printf("%s\n24 listings, %zu characters\n", ProcessorNamed().c_str(), characters);
    Print("listing the 24 with marks", listings, " ms");
    Print("hex dump of the same copies", dumps, " ms");
    Print("ratio", listingRatios, "");

    const int compiles = std::max(3, rounds / 20);
    std::vector<double> loads, compilerAlone, compileRatios;
    const TRoutineCompiler compiler{SystemToolRuns(), DefaultCompilerCommand()};
    std::vector<std::string> arguments;
    {
        std::istringstream words(compiler.CommandLine);
        for (std::string word; words >> word;)
            arguments.push_back(word);
    }
    arguments.insert(arguments.end(), {"routine.c", "-o", "routine.o"});
    for (int round = 0; round < compiles; ++round) {
        const std::int64_t aloneStart = Now();
        const TToolOutcome alone = SystemToolRuns().Run({arguments,
                                                         {{"routine.c", Source}},
                                                         "routine.o",
                                                         LargestRoutineFile,
                                                         CompilerTimeLimit});
        compilerAlone.push_back(ElapsedSeconds(aloneStart) * 1000);
        if (alone.End != TToolEnd::teExited || alone.ExitCode != 0) {
            std::printf("the compiler does not run here: %s\n", alone.Messages.c_str());
            return 1;
        }
        const std::int64_t loadStart = Now();
        const std::size_t routines = CompileRoutineText(compiler, Source).Routines.size();
        loads.push_back(ElapsedSeconds(loadStart) * 1000);
        compileRatios.push_back(loads.back() / compilerAlone.back());
        if (round == 0)
            std::printf("%s: %zu routine\n", compiler.CommandLine.c_str(), routines);
    }
    Print("compile and load", loads, " ms");
    Print("compiler alone", compilerAlone, " ms");
    Print("ratio", compileRatios, "");
    return 0;
}
