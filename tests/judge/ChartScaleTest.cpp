/*
 * Checks that a chart axis gets round limits and a round step that enclose the lowest and highest
 * figures within a given number of marks. One table pairs inputs with expected scales, and one
 * loop compares each result and tests the limit on marks separately.
 */
#include "judge/ChartScale.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartScaleTest, MarksFallOnRoundValuesAroundTheFigures) {
    struct TCase {
        double Lowest, Highest;
        // Marks stand at both ends, so 6 marks leave 5 steps: 1714 / 5 = 342.8 is rounded up to
        // 500, and the axis ends at 2000 after 4 steps.
        int MostMarks;
        TChartScale Expected;
    };
    const TCase cases[] = {
        // Milliseconds from 0.
        {0, 1714, 6, {0, 2000, 500, 0}},
        {0, 1714, 10, {0, 1800, 200, 0}},
        {0, 853.5, 8, {0, 1000, 200, 0}},
        // Ratios less 1, either side of it.
        {-0.57, 0, 8, {-0.6, 0, 0.1, 1}},
        {-0.57, 1.45, 8, {-1, 1.5, 0.5, 1}},
        {-0.02, 0.013, 8, {-0.02, 0.015, 0.005, 3}},
        {0, 0.4, 5, {0, 0.4, 0.1, 1}},
        {0, 7.5, 4, {0, 7.5, 2.5, 1}},
        {0, 0.75, 4, {0, 0.75, 0.25, 2}},
        // Nothing to show still gives an axis.
        {0, 0, 8, {0, 0.1, 0.1, 1}},
    };
    for (const TCase& example : cases) {
        const TChartScale scale =
            RoundChartScale(example.Lowest, example.Highest, example.MostMarks);
        const auto context = std::to_string(example.Lowest) + " to " +
                             std::to_string(example.Highest) + ", " +
                             std::to_string(example.MostMarks) + " marks";
        EXPECT_NEAR(scale.Low, example.Expected.Low, 1e-9) << context;
        EXPECT_NEAR(scale.High, example.Expected.High, 1e-9) << context;
        EXPECT_NEAR(scale.Step, example.Expected.Step, 1e-12) << context;
        EXPECT_EQ(scale.Decimals, example.Expected.Decimals) << context;
        EXPECT_LE((scale.High - scale.Low) / scale.Step, example.MostMarks - 1 + 1e-9) << context;
    }
}

} // namespace
