/*
 * Turns a list of log files into a comparison table on `out`, with everything else going to `err`,
 * so a redirected table stays free of messages. The files are read and compared in one call.
 * Problems with single files are then reported, and the exit code is settled last.
 */
#include "runs/CompareCommand.h"

#include "runs/ComparisonExport.h"
#include "runs/LogComparison.h"

int RunCompareCommand(const std::vector<std::string>& fileNames, std::ostream& out,
                      std::ostream& err, ILogReading& reading, const TLocalStampForm& localForm,
                      const TThisBuild& thisBuild) {
    if (fileNames.empty()) {
        err << "--compare needs the log files to compare.\n";
        return 1;
    }
    const TLogComparison comparison = CompareLogFiles(fileNames, reading, localForm, thisBuild);
    for (const TUnreadableLog& unreadable : comparison.Unreadable)
        err << unreadable.Message << "\n";
    for (const std::string& fileName : comparison.WithoutBlocks)
        err << "No log block in \"" << fileName << "\".\n";
    if (comparison.LogsRead + comparison.DocumentsRead == 0) {
        err << "No log could be read: nothing to compare.\n";
        return 1;
    }
    // Reading a file is not enough, since it may hold no block. With 2 logs and 1 document read
    // and 3 names in WithoutBlocks, 3 == 3 and there is no table to write.
    if (comparison.LogsRead + comparison.DocumentsRead == comparison.WithoutBlocks.size()) {
        err << "No file held a log block: nothing to compare.\n";
        return 1;
    }
    // A closed standard output, or a pipe whose reader went away, took nothing.
    if (!(out << ComparisonMarkdown(comparison.Table) << std::flush)) {
        err << "Cannot write the comparison to standard output.\n";
        return 1;
    }
    err << ComparisonSummary(comparison) << "\n";
    return 0;
}
