/*
 * Swaps a view's chart, fetching the old one before setChart() forgets it, to delete it.
 */
#include "app/ChartReplace.h"

#include <QChartView>

void ReplaceChart(QChartView& view, QChart* chart) {
    QChart* old = view.chart();
    view.setChart(chart);
    delete old;
}
