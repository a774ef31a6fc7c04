#pragma once
#include "platform/LogReading.h"
#include "runs/LogComparison.h"
#include "runs/LogStamps.h"

#include <ostream>
#include <string>
#include <vector>

// `--compare FILE...`: the logs' comparison table as Markdown on `out`, and
// on `err` each log that could not be read or held no block, and what was
// skipped; stamps of `localForm` are dated in its order, and columns as
// linked of `thisBuild` carry its offset. Returns the exit code: 0, or 1
// when no file held a log block or `out` took nothing.
int RunCompareCommand(const std::vector<std::string>& fileNames, std::ostream& out,
                      std::ostream& err, ILogReading& reading, const TLocalStampForm& localForm,
                      const TThisBuild& thisBuild);
