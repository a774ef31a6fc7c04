/*
 * Turns a range of values into round axis marks: it tries steps of rising size, widens the range
 * outwards to multiples of each, and stops at the first that needs few enough intervals.
 */
#include "judge/ChartScale.h"

#include <algorithm>
#include <cmath>

TChartScale RoundChartScale(double lowest, double highest, int mostMarks) {
    constexpr double Multiples[] = {1, 2, 2.5, 5, 10};
    // Against floating-point dust: 0.3 / 0.1 is a little above 3.
    constexpr double Slack = 1e-9;
    const int steps = std::max(mostMarks, 2) - 1;
    double span = highest - lowest;
    if (!(span > 0))
        span = std::max(std::abs(highest), 1.0);
    const double power = std::pow(10, std::floor(std::log10(span / steps)));
    TChartScale scale;
    // For 0 to 10 with 6 marks, power is 1: step 1 needs 10 intervals, step 2 needs 5 and is kept.
    for (const double multiple : Multiples) {
        scale.Step = multiple * power;
        scale.Low = std::floor(lowest / scale.Step + Slack) * scale.Step;
        scale.High = std::ceil(highest / scale.Step - Slack) * scale.Step;
        if (scale.High <= scale.Low)
            scale.High = scale.Low + scale.Step;
        if ((scale.High - scale.Low) / scale.Step <= steps + Slack)
            break;
    }
    // A step like 0.25 needs one digit more than its power of ten: 1 + 1 = 2 decimals.
    const double fraction = scale.Step / std::pow(10, std::floor(std::log10(scale.Step) + Slack));
    const int fractionDigits = std::abs(fraction - 2.5) < Slack ? 1 : 0;
    scale.Decimals =
        std::max(0, fractionDigits - static_cast<int>(std::floor(std::log10(scale.Step) + Slack)));
    return scale;
}
