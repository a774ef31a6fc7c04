#pragma once
#include "record/ResultLog.h"

#include <string>

// A block header with fixed texts.
inline TLogHeader FixedLogHeader() {
    return {.ShortDate = "22.12.2026",
            .LongTime = "00:00:01",
            .ProgramFileName = "kestle-bv",
            .ProgramVersion = "1.8.1",
            .BuildSettings = "O2 i686",
            .OsDescription = "Linux 6.1",
            .CpuDescription = "AMD EPYC",
            .CpuFeatures = "MMX SSE SSE2"};
}

// The two lines of FixedLogHeader in a block of `runKind`.
inline std::string ExpectedHeader(const std::string& runKind) {
    return "[22.12.2026 00:00:01] Running \"kestle-bv\" " + runKind +
           " version 1.8.1 with compiler settings: \"O2 i686\".\r\n"
           "OS: \"Linux 6.1\". CPU :\"AMD EPYC / MMX SSE SSE2\".\r\n";
}
