#include "runs/CandidateFiles.h"

#include "platform/KestleError.h"
#include "runs/Session.h"

#include <ostream>

std::string RefusalText(const std::string& fileName, const TRoutineRefusal& refusal) {
    return "Routine \"" + refusal.Name + "\" of file \"" + fileName +
           "\" is not loaded: " + refusal.Reason + ".";
}

bool LoadCandidateFiles(TSession& session, const std::vector<std::string>& fileNames,
                        std::ostream& console) {
    bool allLoaded = true;
    for (const std::string& fileName : fileNames) {
        try {
            for (const TRoutineRefusal& refusal : session.LoadRoutines(fileName))
                console << RefusalText(fileName, refusal) << std::endl;
        } catch (const KestleError& error) {
            console << error.what() << std::endl;
            allLoaded = false;
        }
    }
    return allLoaded;
}
