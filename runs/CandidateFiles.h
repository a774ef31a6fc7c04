#pragma once
#include "candidates/RoutineFile.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class TSession;

// "Routine "Relocated" of file "mine.o" is not loaded: REASON."
std::string RefusalText(const std::string& fileName, const TRoutineRefusal& refusal);

// Loads the routines of every file of --candidates into `session`, telling
// `console` of every routine refused and of every file that loads nothing,
// each line led by `programName` as the program's other errors are.
// Returns false when a file loaded nothing: then nothing is to run.
bool LoadCandidateFiles(TSession& session, const std::vector<std::string>& fileNames,
                        std::ostream& console, std::string_view programName);
