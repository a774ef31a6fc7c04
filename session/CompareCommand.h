#pragma once
#include "judge/LogComparison.h"
#include "platform/LogReading.h"
#include "record/LogStamps.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// `--compare FILE...`: the logs' comparison table as Markdown on `out`,
// relative to column `referenceColumn` (from 1) where one is given, and on
// `err` each log that could not be read or held no block, and what was
// skipped; stamps of `localForm` are dated in its order, and columns as
// linked of `thisBuild` carry its offset. Returns the exit code: 0; 1 when
// no file held a log block or `out` took nothing; 2 for a reference column
// that the table does not have.
int RunCompareCommand(const std::vector<std::string>& fileNames,
                      std::optional<std::size_t> referenceColumn, std::ostream& out,
                      std::ostream& err, ILogReading& reading, const TLocalStampForm& localForm,
                      const TThisBuild& thisBuild);
