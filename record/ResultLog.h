#pragma once
#include "record/LogHeader.h"

#include <string>
#include <vector>

// One block of a log, as it is appended: its two header lines, the report
// lines and an empty line, each ending in CR LF. record/LogReader.h reads it back.
std::string ComposeLogBlock(TRunKind runKind, const TLogHeader& header,
                            const std::vector<std::string>& reportLines);
