// The whole data sweep of the six implementations over the data sets, twice
// in a row, through the program's own sweep on the real timed sections: each
// sweep's wall time, its table, the widest point interval as a share of its
// point, and whether the two sweeps' crossings agree (their intervals
// overlap, or neither finds one). With a file name, the Data view then runs
// a sweep of its own, offscreen, and exports its chart there as PNG.
//   bench_sweep [chart.png]
#include "BenchSupport.h"

#include "app/InsightDataView.h"
#include "candidates/LoadedCopies.h"
#include "judge/SweepCrossings.h"
#include "session/SweepCommand.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

namespace {

// The widest half interval of the sweep's points, in percent of the point.
double WidestIntervalPercent(const TSweepResult& result) {
    double widest = 0;
    for (const std::vector<TSweepPoint>& row : result.Points)
        for (const TSweepPoint& point : row)
            if (point.Cycles && point.Interval)
                widest = std::max(widest, 100 *
                                              std::max(*point.Cycles - point.Interval->first,
                                                       point.Interval->second - *point.Cycles) /
                                              *point.Cycles);
    return widest;
}

// A crossing's interval, a bound outside the range at the range's end.
std::pair<double, double> IntervalOf(const TSweepCrossing& crossing) {
    return {crossing.Lower.value_or(crossing.RangeLow),
            crossing.Upper.value_or(crossing.RangeHigh)};
}

// Whether a pair's two answers agree: both cross with overlapping
// intervals, the faster one below the crossing the same, or neither crosses
// and the same one is the faster throughout.
bool Agree(const TSweepCrossing& first, const TSweepCrossing& second) {
    if (first.Share.has_value() != second.Share.has_value())
        return false;
    if (!first.Share)
        return first.BranchingFasterThroughout == second.BranchingFasterThroughout;
    const auto [firstLow, firstHigh] = IntervalOf(first);
    const auto [secondLow, secondHigh] = IntervalOf(second);
    return first.BranchingFasterBelow == second.BranchingFasterBelow && firstLow <= secondHigh &&
           secondLow <= firstHigh;
}

bool SamePair(const TSweepCrossing& first, const TSweepCrossing& second) {
    return first.Branching == second.Branching && first.BranchFree == second.BranchFree;
}

std::vector<TSweepCrossing> CrossingsOf(const TSweepResult& result, const TSweepCrossing& pair) {
    std::vector<TSweepCrossing> crossings;
    std::copy_if(result.Crossings.begin(), result.Crossings.end(), std::back_inserter(crossings),
                 [&](const TSweepCrossing& c) { return SamePair(c, pair); });
    return crossings;
}

TSweepResult Sweep(const TCandidatePlacement& placement, TSweepRandom& random) {
    std::vector<TSweepCandidate> candidates = SweepCandidates(placement, {});
    const std::int64_t start = Now();
    TSweepSamples samples =
        RunDataSweep(candidates, TimedSectionCopies, RealServices().Clock, random);
    TSweepResult result = JudgedSweep(std::move(candidates), std::move(samples));
    result.Nanoseconds = Now() - start;
    return result;
}

// The Data view as the Insight window opens it, offscreen, on the real
// services: it runs its sweep and exports its chart.
void ExportChartOfTheDataView(int& argc, char** argv, const TCandidatePlacement& placement,
                              const char* fileName) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TLoadedRoutines loaded(RealServices().ExecutableMemory);
    const TWindowServices services{RealServices().Locale, RealServices().LogReading,
                                   RealServices().WholeFiles};
    TInsightDataView view(placement, loaded, RealServices().Clock, TimedSectionCopies, services);
    // Wider than its default, so that the legend holds the six names whole.
    view.resize(1200, 640);
    view.show();
    QApplication::processEvents();
    const std::int64_t start = Now();
    view.RunButtonClick();
    QApplication::processEvents();
    if (!view.Result()) {
        std::fprintf(stderr, "the Data view's sweep ended without a result\n");
        return;
    }
    view.ExportChart(QString::fromLocal8Bit(fileName));
    std::printf("the Data view's sweep in %.1f s; its chart in %s\n", ElapsedSeconds(start),
                fileName);
}

} // namespace

int main(int argc, char** argv) {
    InitializeCandidateLibrary();
    std::printf("%s; load average at the start %.2f\n", ProcessorNamed().c_str(),
                RealServices().Conditions.OneMinuteLoadAverage().value_or(-1));
    TCandidatePlacement placement(RealServices().ExecutableMemory);
    TSweepRandom random(static_cast<TSweepRandom::result_type>(Now()));
    std::vector<TSweepResult> sweeps;
    for (int sweep = 1; sweep <= 2; ++sweep) {
        sweeps.push_back(Sweep(placement, random));
        const TSweepResult& result = sweeps.back();
        std::printf("sweep %d: %zu candidates x %zu data sets in %.1f s (target 60 s); widest "
                    "point interval +-%.2f%% of its point (target 1%%)\n%s",
                    sweep, result.Candidates.size(), result.Samples.Sets.size(),
                    static_cast<double>(result.Nanoseconds) / 1e9, WidestIntervalPercent(result),
                    SweepTableText(result).c_str());
    }
    // Pair by pair, since a pair may cross more than once.
    std::size_t pairs = 0, agreeing = 0;
    for (const TSweepCrossing& pair : sweeps[0].Crossings) {
        const std::vector<TSweepCrossing> first = CrossingsOf(sweeps[0], pair);
        if (&pair != &*std::find_if(sweeps[0].Crossings.begin(), sweeps[0].Crossings.end(),
                                    [&](const TSweepCrossing& c) { return SamePair(c, pair); }))
            continue;
        const std::vector<TSweepCrossing> second = CrossingsOf(sweeps[1], pair);
        ++pairs;
        if (first.size() == second.size() &&
            std::equal(first.begin(), first.end(), second.begin(), Agree)) {
            ++agreeing;
            continue;
        }
        std::string texts[2];
        for (int s = 0; s < 2; ++s)
            for (const TSweepCrossing& crossing : s == 0 ? first : second)
                texts[s] += (texts[s].empty() ? "" : "; ") + CrossingSentence(crossing);
        std::printf("differ: \"%s\" against \"%s\"\n", texts[0].c_str(), texts[1].c_str());
    }
    std::printf("crossings: %zu of %zu pairs agree in both sweeps (overlapping intervals, or no "
                "crossing in either)\n",
                agreeing, pairs);
    if (argc > 1)
        ExportChartOfTheDataView(argc, argv, placement, argv[1]);
    std::printf("load average at the end: %.2f\n",
                RealServices().Conditions.OneMinuteLoadAverage().value_or(-1));
}
