#pragma once
#include "app/InsightLoadedRuns.h"
#include "judge/InsightModel.h"

#include <QString>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

class IUserLocale;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// The table of the candidates and loaded copies: per copy its place in the
// cache lines, its figures over the runs and its last check.
class TInsightTablePane {
public:
    // The room beside a column's widest text, and between the window's controls.
    static constexpr int ColumnPadding = 16;

    TInsightTablePane(QWidget* window, const IUserLocale& locale);

    void Show(const TInsightSnapshot& snapshot,
              const std::map<std::string, TInsightLoadedRuns::TCopyCheck>& checks);

    QTableWidget* const Grid;

private:
    // The cell of `candidate`'s row, wherever sorting put it.
    void SetCell(std::size_t candidate, int column, const QString& text,
                 std::optional<double> sortKey);
    void SetFigure(std::size_t candidate, int column, std::optional<double> value, int decimals);

    const IUserLocale& Locale;
    std::vector<QTableWidgetItem*> NameCells; // by candidate, owned by the grid
};
