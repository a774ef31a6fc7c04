#pragma once
#include "judge/InsightModel.h"

#include <QString>

#include <map>
#include <string>

// Until another candidate is selected the library's own routine is active,
// so the first benchmark of a start, Benchmark All's first one included, is
// filed under it and counts for none of the copies whose name its line carries.
std::map<std::string, int> LibraryRunsByReportedName(const TInsightSnapshot& snapshot);
QString LibraryRunsNote(const std::string& reportedName, int runs);
