/*
 * Loads the routines of each named file into the session and reports problems on the console; a
 * refused routine is reported but does not by itself make the result false.
 */
#include "runs/CandidateFiles.h"

#include "platform/KestleError.h"
#include "runs/Session.h"

#include <ostream>

std::string RefusalText(const std::string& fileName, const TRoutineRefusal& refusal) {
    return "Routine \"" + refusal.Name + "\" of file \"" + fileName +
           "\" is not loaded: " + refusal.Reason + ".";
}

bool LoadCandidateFiles(TSession& session, const std::vector<std::string>& fileNames,
                        std::ostream& console, std::string_view programName) {
    bool allLoaded = true;
    for (const std::string& fileName : fileNames) {
        try {
            for (const TRoutineRefusal& refusal : session.LoadRoutines(fileName))
                console << programName << ": " << RefusalText(fileName, refusal) << std::endl;
        } catch (const KestleError& error) {
            // Caught inside the loop, so the remaining files are still tried and their errors are
            // told in the same start.
            console << programName << ": " << error.what() << std::endl;
            allLoaded = false;
        }
    }
    return allLoaded;
}
