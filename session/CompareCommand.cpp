/*
 * Turns a list of log files into one Markdown table on `out`, while every message goes to `err`,
 * so redirected output holds the table alone. CompareLogFiles does the reading; the checks after
 * it run from no usable input to a bad reference column, and each returns before anything reaches
 * `out`.
 */
#include "session/CompareCommand.h"

#include "judge/ComparisonExport.h"
#include "judge/LogComparison.h"

int RunCompareCommand(const std::vector<std::string>& fileNames,
                      std::optional<std::size_t> referenceColumn, std::ostream& out,
                      std::ostream& err, ILogReading& reading, const TLocalStampForm& localForm,
                      const TThisBuild& thisBuild) {
    if (fileNames.empty()) {
        err << "--compare needs the log files to compare.\n";
        return 1;
    }
    const TLogComparison comparison = CompareLogFiles(fileNames, reading, localForm, thisBuild);
    // An unreadable file is reported but does not end the run: the others are still compared.
    for (const TUnreadableLog& unreadable : comparison.Unreadable)
        err << unreadable.Message << "\n";
    for (const std::string& fileName : comparison.WithoutBlocks)
        err << "No log block in \"" << fileName << "\".\n";
    if (comparison.LogsRead + comparison.DocumentsRead == 0) {
        err << "No log could be read: nothing to compare.\n";
        return 1;
    }
    // Equal counts mean that each file read is also listed as without blocks, as with 2 read and 2
    // listed.
    if (comparison.LogsRead + comparison.DocumentsRead == comparison.WithoutBlocks.size()) {
        err << "No file held a log block: nothing to compare.\n";
        return 1;
    }
    const std::size_t columns = comparison.Table.Columns.size();
    // Checked only now because the number of columns is known once the logs are read.
    if (referenceColumn && *referenceColumn > columns) {
        err << "--reference=" << *referenceColumn << ": the comparison has " << columns
            << (columns == 1 ? " column" : " columns") << ", numbered from 1.\n";
        return 2;
    }
    // From 1-based to 0-based: --reference=3 becomes index 2. The subtraction is unsigned, so 0
    // must not get here; ReadCommandLineSwitches refuses it.
    const auto reference =
        referenceColumn ? std::optional(*referenceColumn - 1) : std::optional<std::size_t>();
    // A closed standard output, or a pipe whose reader went away, took nothing.
    if (!(out << ComparisonMarkdown(comparison.Table, reference) << std::flush)) {
        err << "Cannot write the comparison to standard output.\n";
        return 1;
    }
    err << ComparisonSummary(comparison) << "\n";
    return 0;
}
