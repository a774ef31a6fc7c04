#pragma once

// The marks of a chart's value axis at round values, so that a reader can
// take a bar's length from them.
struct TChartScale {
    // The first and last marks, at or beyond the values shown.
    double Low = 0;
    double High = 1;
    // 1, 2, 2.5 or 5 times a power of ten.
    double Step = 1;
    // The decimals that a mark's text needs.
    int Decimals = 0;
};

// Marks from at most `lowest` to at least `highest`, at most `mostMarks` of
// them (no fewer than 2); a range without width gets one step around it.
TChartScale RoundChartScale(double lowest, double highest, int mostMarks);
