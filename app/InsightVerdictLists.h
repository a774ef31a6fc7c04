#pragma once
#include "judge/InsightModel.h"

class IUserLocale;
class QListWidget;
class QSplitter;
class QWidget;

// The notes beside the chart, each list under its heading: the ranking, the
// copies of each implementation, crossing a 64-byte line, the warnings.
class TInsightVerdictLists {
public:
    TInsightVerdictLists(QWidget* window, const IUserLocale& locale);

    // The splitter of the four, made once the window lays them out.
    QSplitter* MakeSplitter(QWidget* window) const;
    void Show(const TInsightSnapshot& snapshot);

    QListWidget* const RankingList;
    QListWidget* const VerdictList;
    QListWidget* const CrossingList;
    QListWidget* const WarningList;

private:
    const IUserLocale& Locale;
};
