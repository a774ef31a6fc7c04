/*
 * Loads the routines of the files named on the command line beside the built-in candidates and
 * words the refusals. A file is compiled or read, then LoadableOf takes out what clashes with a
 * built-in name and raises KestleError when nothing is left. A command without a session goes
 * through TCommandCopies, where the first file that loads nothing ends the command.
 * LoadCandidateFiles works on a session instead: it prints such an error, goes on with the next
 * file and tells of the failure in its result.
 */
#include "session/CandidateFiles.h"

#include "candidates/LoadedCopies.h"
#include "platform/KestleError.h"
#include "record/RunTexts.h"
#include "session/CommandLineSwitches.h"
#include "session/Session.h"

#include <algorithm>
#include <ostream>

namespace {

bool IsBuiltInImplementation(const std::string& name) {
    return std::any_of(
        CandidateTable.begin(), CandidateTable.end(),
        [&](const TCandidate& candidate) { return candidate.Implementation == name; });
}

std::string RefusalsText(const std::vector<TRoutineRefusal>& refusals) {
    std::string text;
    for (const TRoutineRefusal& refusal : refusals)
        text += (text.empty() ? "" : "; ") + refusal.Name + ": " + refusal.Reason;
    return text;
}

} // namespace

TRoutineFileContent LoadableRoutines(IBoundedFiles& files, const TRoutineCompiler& compiler,
                                     const std::string& fileName) {
    return LoadableOf(IsRoutineSource(fileName) ? CompileRoutineFile(compiler, fileName)
                                                : LoadRoutineFile(files, fileName),
                      "file \"" + fileName + "\"");
}

TRoutineFileContent LoadableOf(const TRoutineFileContent& content, const std::string& shownName) {
    // Starts with the refusals and compiler messages already in the content, so the name clashes
    // found below are listed after them.
    TRoutineFileContent loadable{{}, content.Refusals, content.CompilerMessages};
    for (const TLoadedRoutine& routine : content.Routines) {
        if (IsBuiltInImplementation(routine.Name))
            loadable.Refusals.push_back({routine.Name, "a built-in candidate has that name"});
        else
            loadable.Routines.push_back(routine);
    }
    // Refusals are no failure as long as one routine is left. With none left the error carries the
    // reasons, joined by "; ".
    if (loadable.Routines.empty())
        throw KestleError(
            "No routine of " + shownName + " loads: " +
            (loadable.Refusals.empty() ? "it holds none" : RefusalsText(loadable.Refusals)) + ".");
    return loadable;
}

void LoadCommandCandidateFiles(TLoadedRoutines& loaded, IBoundedFiles& files,
                               const TRoutineCompiler& compiler,
                               const std::vector<std::string>& fileNames, std::ostream& console) {
    for (const std::string& fileName : fileNames) {
        const TRoutineFileContent loadable = LoadableRoutines(files, compiler, fileName);
        console << loadable.CompilerMessages;
        for (const TRoutineRefusal& refusal : loadable.Refusals)
            console << RefusalText(fileName, refusal) << std::endl;
        loaded.Add(loadable.Routines);
    }
}

TCommandCopies::TCommandCopies(const TCommandLineSwitches& switches, IExecutableMemory& memory,
                               IBoundedFiles& routineFiles, IToolRuns& tools, std::ostream& console)
    : Candidates(memory), Loaded(memory) {
    // As linked, PlaceAt is not called for the block, while Loaded is given its placement in
    // either case, before the first file is read.
    if (switches.Placement != TBlockPlacement::bpAsLinked)
        Candidates.PlaceAt(switches.Placement);
    Loaded.PlaceAt(switches.Placement);
    try {
        LoadCommandCandidateFiles(Loaded, routineFiles, {tools}, switches.CandidateFiles, console);
    } catch (const TRefusedRequest&) {
        // Goes on as it stands; the handler below builds a new exception from the text alone.
        throw;
    } catch (const KestleError& error) {
        throw TRefusedRequest(error.what());
    }
}

std::string RefusalText(const std::string& fileName, const TRoutineRefusal& refusal) {
    return "Routine \"" + refusal.Name + "\" of file \"" + fileName +
           "\" is not loaded: " + refusal.Reason + ".";
}

bool LoadCandidateFiles(TSession& session, const std::vector<std::string>& fileNames,
                        std::ostream& console, std::string_view programName) {
    bool allLoaded = true;
    for (const std::string& fileName : fileNames) {
        // The try stands inside the loop so that one bad file does not hide the errors of those
        // after it.
        try {
            for (const TRoutineRefusal& refusal : session.LoadRoutines(fileName))
                console << programName << ": " << RefusalText(fileName, refusal) << std::endl;
        } catch (const KestleError& error) {
            console << programName << ": " << error.what() << std::endl;
            // Refused routines alone leave the result true, and so does an empty list of files.
            allLoaded = false;
        }
    }
    return allLoaded;
}
