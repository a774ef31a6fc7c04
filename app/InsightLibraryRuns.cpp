/*
 * Counts the runs that belong to no candidate under the name each reported, and words the note
 * about them.
 */
#include "app/InsightLibraryRuns.h"

#include "app/LocalText.h"

#include <QObject>

// Runs taken at another placement of the block are left out. A name without a matching run has no
// entry, so a count found here is at least 1.
std::map<std::string, int> LibraryRunsByReportedName(const TInsightSnapshot& snapshot) {
    std::map<std::string, int> counts;
    for (const TRunRecord& run : snapshot.Runs)
        if (run.CandidateIndex == NotACandidate && run.BlockPlacement == snapshot.BlockPlacement)
            ++counts[run.ReportedName];
    return counts;
}

QString LibraryRunsNote(const std::string& reportedName, int runs) {
    const QString name = FromLocalText(reportedName);
    const QString why = QObject::tr("the library's own routine (LibraryMax), which is active "
                                    "until another candidate is selected");
    return runs == 1
               ? QObject::tr("%1: its benchmark timed %2; it counts for no copy").arg(name, why)
               : QObject::tr("%1: %2 benchmarks under this name timed %3; they count for "
                             "no copy")
                     .arg(name)
                     .arg(runs)
                     .arg(why);
}
