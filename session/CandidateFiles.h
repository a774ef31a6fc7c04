#pragma once
#include "candidates/LoadedCopies.h"
#include "candidates/RoutineFile.h"
#include "candidates/RoutineSource.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class IBoundedFiles;
class IExecutableMemory;
class IToolRuns;
class TSession;
struct TCommandLineSwitches;

// The routines of the file `fileName` that can load beside the built-in
// candidates, and why the others cannot: a name that report lines cannot
// take or that a built-in implementation has. Raises KestleError where none
// can. A source file (IsRoutineSource) is compiled by `compiler` first.
TRoutineFileContent LoadableRoutines(IBoundedFiles& files, const TRoutineCompiler& compiler,
                                     const std::string& fileName);

// Loads the routines of every file of --candidates into `loaded` for a
// command that runs without a session, telling `console` what the compiler
// said and of every routine refused. Raises KestleError for a file that
// loads nothing.
void LoadCommandCandidateFiles(TLoadedRoutines& loaded, IBoundedFiles& files,
                               const TRoutineCompiler& compiler,
                               const std::vector<std::string>& fileNames, std::ostream& console);

// The built-in block and the routines of --candidates of a command that runs
// without a session, both placed where the switches say; as linked the
// program's active function is left as it is. A file that loads nothing
// raises TRefusedRequest: a name asked for is then unknown, the command
// line's fault.
struct TCommandCopies {
    TCommandCopies(const TCommandLineSwitches& switches, IExecutableMemory& memory,
                   IBoundedFiles& routineFiles, IToolRuns& tools, std::ostream& console);
    TCandidatePlacement Candidates;
    TLoadedRoutines Loaded;
};

// The routines of `content` that can load, as LoadableRoutines takes them;
// `shownName` ("file "mine.o"") names it in the error.
TRoutineFileContent LoadableOf(const TRoutineFileContent& content, const std::string& shownName);

// "Routine "Relocated" of file "mine.o" is not loaded: REASON."
std::string RefusalText(const std::string& fileName, const TRoutineRefusal& refusal);

// Loads the routines of every file of --candidates into `session`, telling
// `console` of every routine refused and of every file that loads nothing,
// each line led by `programName` as the program's other errors are.
// Returns false when a file loaded nothing: then nothing is to run.
bool LoadCandidateFiles(TSession& session, const std::vector<std::string>& fileNames,
                        std::ostream& console, std::string_view programName);
