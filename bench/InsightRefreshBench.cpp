// The cost of bringing the Insight window up to date after a benchmark: the
// new record, the snapshot with its verdicts and ranking, the table and chart
// rewritten and painted (offscreen); in a batch also the refresh for the
// candidate that starts. Beside one benchmark run of the fastest
// candidate, interleaved round by round, with as many earlier records as a
// session holds after one benchmark, a Spread Test, a Bench Test and a long day.
//
//   bench_insight_refresh [rounds]

#include "BenchSupport.h"

#include "app/InsightUnit.h"
#include "platform/Clock.h"
#include "platform/UserLocale.h"
#include "sysinfo/SystemTexts.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr int FastestCandidate = 8;

TRunRecord SyntheticRun(std::mt19937& random) {
    std::uniform_int_distribution<int> candidate(0, CandidateCount - 1);
    std::uniform_real_distribution<double> best(0.35, 0.55), interference(0, 0.3);
    TRunRecord run;
    run.CandidateIndex = candidate(random);
    run.CandidateName =
        std::string(CandidateTable[static_cast<std::size_t>(run.CandidateIndex)].DisplayName);
    const double figure = best(random);
    run.Slices = TSliceFigures{figure, figure * 1.03, interference(random), figure * 3, 3};
    run.Milliseconds = static_cast<std::int64_t>(figure * 2400);
    run.LoadAverageAtStart = 0.4;
    return run;
}

void Refresh(TInsightForm& form) {
    form.Sync();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// In a batch the window is refreshed twice per benchmark: for the candidate
// that starts, and for its record.
double RefreshMilliseconds(TInsightRecords& records, TInsightForm& form, bool inBatch,
                           std::mt19937& random) {
    const std::int64_t start = Now();
    if (inBatch) {
        records.SetBatchProgress(TBatchProgress{"Max_ZRN_IA32_1_a", 20, 120.0});
        Refresh(form);
    }
    records.Add(SyntheticRun(random));
    Refresh(form);
    return ElapsedSeconds(start) * 1000;
}

struct TRange {
    double Median, Min, Max;
};

TRange RangeOf(const std::vector<double>& values) {
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    return {::Median(values), *min, *max};
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InitializeCandidateLibrary();
    QApplication application(argc, argv);
    TSilentRuns noDisplay;
    SelectActiveFunction(FastestCandidate);

    struct TCase {
        const char* Name;
        int EarlierRecords;
        bool InBatch;
        std::unique_ptr<TInsightRecords> Records;
        std::unique_ptr<TInsightForm> Form;
        std::vector<double> Milliseconds, Shares;
    };
    TCase cases[] = {{"first benchmark", 0, false, {}, {}, {}, {}},
                     {"after a Spread Test", 21, false, {}, {}, {}, {}},
                     {"after a Bench Test", 168, false, {}, {}, {}, {}},
                     {"in a Bench Test", 168, true, {}, {}, {}, {}},
                     {"after a long day", 2000, false, {}, {}, {}, {}}};
    std::mt19937 random(20261222);
    const TCandidatePlacement Candidates(RealServices().ExecutableMemory);
    const TLoadedRoutines Loaded(RealServices().ExecutableMemory);
    for (TCase& c : cases) {
        c.Records = std::make_unique<TInsightRecords>(RealServices().Locale);
        c.Form = std::make_unique<TInsightForm>(
            *c.Records, Candidates, Loaded, RealServices().Texts, RealServices().Clock,
            TWindowServices{RealServices().Locale, RealServices().LogReading,
                            RealServices().WholeFiles});
        c.Form->show();
        QApplication::processEvents();
    }

    std::vector<double> benchmark;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t start = Now();
        noDisplay.Runs.RunBenchmark();
        benchmark.push_back(ElapsedSeconds(start) * 1000);
        for (TCase& c : cases) {
            c.Records->Clear();
            for (int i = 0; i < c.EarlierRecords; ++i)
                c.Records->Add(SyntheticRun(random));
            c.Form->Sync();
            QApplication::processEvents();
            c.Milliseconds.push_back(RefreshMilliseconds(*c.Records, *c.Form, c.InBatch, random));
            c.Shares.push_back(100 * c.Milliseconds.back() / benchmark.back());
        }
    }

    const TRange run = RangeOf(benchmark);
    std::printf("one benchmark run of Max_ZRN_IA32_1_a: %.0f ms median (%.0f-%.0f), %d rounds\n",
                run.Median, run.Min, run.Max, rounds);
    std::printf("%-22s %8s %22s %22s\n", "", "records", "refresh ms med (range)",
                "% of the run (range)");
    for (const TCase& c : cases) {
        const TRange ms = RangeOf(c.Milliseconds), share = RangeOf(c.Shares);
        std::printf("%-22s %8d %8.2f (%5.2f-%5.2f) %8.3f (%5.3f-%5.3f)\n", c.Name,
                    c.EarlierRecords + 1, ms.Median, ms.Min, ms.Max, share.Median, share.Min,
                    share.Max);
    }
    return 0;
}
