#include "runs/CompareCommand.h"

#include "runs/ComparisonExport.h"
#include "runs/LogComparison.h"

int RunCompareCommand(const std::vector<std::string>& fileNames, std::ostream& out,
                      std::ostream& err, ILogReading& reading) {
    if (fileNames.empty()) {
        err << "--compare needs the log files to compare.\n";
        return 1;
    }
    const TLogComparison comparison = CompareLogFiles(fileNames, reading);
    for (const TUnreadableLog& unreadable : comparison.Unreadable)
        err << unreadable.Message << "\n";
    if (comparison.LogsRead == 0) {
        err << "No log could be read: nothing to compare.\n";
        return 1;
    }
    out << ComparisonMarkdown(comparison.Table);
    err << ComparisonSummary(comparison) << "\n";
    return 0;
}
