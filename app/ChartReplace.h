#pragma once

class QChart;
class QChartView;

// Shows `chart` in `view`, which owns it from then on. setChart() lets go of
// the chart shown before without deleting it, the default one that every view
// makes for itself included: this deletes it.
void ReplaceChart(QChartView& view, QChart* chart);
