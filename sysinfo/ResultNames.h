#pragma once
#include "cpuid/TarnwickCPUID.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class ISystemTexts;

// The window caption: the designed caption extended by the toolchain, the
// build settings, the tuning target's name and the processor's feature list.
std::string ComposeWindowCaption(const std::string& designedCaption, const ISystemTexts& system);
std::string ComposeWindowCaption(const std::string& designedCaption, const std::string& toolchain,
                                 const std::string& buildSettings,
                                 const std::string& tuningTargetName,
                                 const std::string& featureList);

// The tuning target as the result files name it: a named design alone, a
// feature level with the vendor, family and model of the processor.
std::string TuningTargetText(TTuningTarget target, const TCpuIdentity& identity);

// Bare file names, without a folder.
struct TResultFileNames {
    std::string ValidationFileName;
    std::string BenchmarkFileName;
    std::string ResultsFileName;
};

// The names for a program version and a tuning target; `programVersion` is
// asked once for each name. With the candidate block moved to `lineOffset` in
// a 64-byte line, the two logs' target text ends in "_L" and the offset, so
// that their blocks never mix with blocks measured as linked; the name
// proposed for a saved report stays.
TResultFileNames ComposeResultFileNames(TTuningTarget target, const TCpuIdentity& identity,
                                        const std::function<std::string()>& programVersion,
                                        std::optional<unsigned> lineOffset = std::nullopt);

// The log of the routines loaded from files beside the log `logFileName` of
// the 24: "_Own" before its ".txt", after any "_L" and offset.
std::string OwnRoutinesFileName(const std::string& logFileName);

// What the bare name of a log tells of its blocks, read back from the names
// composed above.
struct TLogFileName {
    // None as linked.
    std::optional<unsigned> LineOffset;
};
// Nothing for a name this program does not give its logs, such as a saved
// report or a renamed copy.
std::optional<TLogFileName> ReadLogFileName(std::string_view bareName);
