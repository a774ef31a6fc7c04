// Validation as a click of the Validate button runs it, with the main window
// and the Insight window open (offscreen), beside the same comparisons in a
// bare loop that shows nothing. Prints seconds per candidate, the median and
// range of the ratio over the rounds, the ratio of the fastest runs (slow
// spells of the host only lengthen a run, so the fastest of each is the least
// disturbed), and the longest the window let the window system wait during
// its runs. Then a loaded copy's validation, through the row that checks
// the calling rule after every call, beside the same bare loop on the copy
// and the built-in row on the copy, silent.
//
//   bench_validation [rounds]

#include "BenchSupport.h"
#include "BenchWindow.h"

#include "candidates/LoadedCopies.h"
#include "candidates/RoutineFile.h"
#include "session/LoadedRuns.h"

#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

inline bool Agrees(std::int32_t a, std::int32_t b, std::int32_t reference) {
    return ActiveMaxFunction(a, b) == reference;
}

inline bool PairAgrees(std::int32_t i, std::int32_t j) {
    return Agrees(i, j, j >= i ? j : i) && Agrees(-i, -j, -j >= -i ? -j : -i) &&
           Agrees(-i, j, j >= -i ? j : -i) && Agrees(i, -j, i > -j ? i : -j);
}

// The three ranges' comparisons, in their order, without a progress bar.
bool BareValidation() {
    for (std::int32_t i = SmallRangeMin; i <= SmallRangeMax; ++i)
        for (std::int32_t j = SmallRangeMin; j <= SmallRangeMax; ++j)
            if (!PairAgrees(i, j))
                return false;
    constexpr std::int32_t Bound = WideRangeMax - WideRangeStep;
    for (std::int32_t i = WideRangeMin; i < Bound; i += WideRangeStep)
        for (std::int32_t j = WideRangeMin; j < Bound; j += WideRangeStep)
            if (!PairAgrees(i, j))
                return false;
    for (std::int32_t step = 0; step <= TopRangeMax - TopRangeMin; ++step) {
        const std::int32_t i = TopRangeMin + step;
        if (!Agrees(i, 0, 0 >= i ? 0 : i) || !Agrees(-i, 0, 0 >= -i ? 0 : -i))
            return false;
    }
    return true;
}

void CheckPassed(const TReportLines& report) {
    const std::string& line = report.Lines().back();
    if (line.substr(line.size() - 6) != "Passed")
        std::fprintf(stderr, "unexpected verdict: %s\n", line.c_str());
}

struct TWindowRun {
    double Seconds, LongestWaitMilliseconds;
};

TWindowRun ClickedSeconds(TBenchWindow& window, QPushButton& validate) {
    const auto [milliseconds, longestWait] = TimedWithTicks([&] { validate.click(); });
    CheckPassed(window.Report());
    return {milliseconds / 1000, longestWait};
}

double SilentSeconds(TSilentRuns& runs) {
    const std::int64_t start = Now();
    runs.Runs.ValidateActiveFunction();
    const double seconds = ElapsedSeconds(start);
    CheckPassed(runs.Report);
    return seconds;
}

double BareSeconds() {
    const std::int64_t start = Now();
    const bool passed = BareValidation();
    const double seconds = ElapsedSeconds(start);
    if (!passed)
        std::fprintf(stderr, "the bare loop failed\n");
    return seconds;
}

// The copy of a cmov routine loaded from a listing.
constexpr std::string_view Listing = "CmovMax: 39 d0 0f 4c c2 c3\n";

void PrintRange(const char* what, const std::vector<double>& values) {
    std::printf("%-34s %8.4f %8.4f %8.4f\n", what, Median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
}

// The loaded copy's validation as TLoadedCopyRuns runs it, trial included.
void BenchLoadedCopy(int rounds) {
    const auto bytes =
        std::span(reinterpret_cast<const unsigned char*>(Listing.data()), Listing.size());
    TLoadedRoutines loaded(RealServices().ExecutableMemory);
    loaded.Add(ReadRoutines(bytes).Routines);
    const TLoadedCopy& copy = loaded.Copies().front();
    TSilentRuns runs;
    TLoadedCopyRuns loadedRuns(runs.Runs);
    std::vector<double> checking, bare, builtInRow, ratios, rowRatios;
    for (int round = 0; round < rounds; ++round) {
        double checkingSeconds = 0, bareSeconds = 0, builtInRowSeconds = 0;
        for (int turn = 0; turn < 3; ++turn) {
            ActiveMaxFunction = copy.Function;
            switch ((round + turn) % 3) {
            case 0: {
                const std::int64_t start = Now();
                const TLoadedCopyOutcome outcome = loadedRuns.Validate(copy);
                checkingSeconds = ElapsedSeconds(start);
                if (!outcome.Passed)
                    std::fprintf(stderr, "the loaded copy failed: %s\n",
                                 outcome.Breach.value_or("wrong").c_str());
                break;
            }
            case 1:
                bareSeconds = BareSeconds();
                break;
            default:
                builtInRowSeconds = SilentSeconds(runs);
            }
        }
        checking.push_back(checkingSeconds);
        bare.push_back(bareSeconds);
        builtInRow.push_back(builtInRowSeconds);
        ratios.push_back(checkingSeconds / bareSeconds);
        rowRatios.push_back(checkingSeconds / builtInRowSeconds);
    }
    ActiveMaxFunction = LibraryMax;
    std::printf("\nloaded copy %s, silent: %d rounds, checking row, bare loop and built-in row "
                "in turn\n",
                copy.DisplayName.c_str(), rounds);
    std::printf("%-34s %8s %8s %8s\n", "", "median", "min", "max");
    PrintRange("checking row s", checking);
    PrintRange("bare loop s", bare);
    PrintRange("built-in row s", builtInRow);
    PrintRange("checking / bare", ratios);
    PrintRange("checking / built-in row", rowRatios);
    std::printf("checking / bare, fastest of each: %.4f\n",
                *std::min_element(checking.begin(), checking.end()) /
                    *std::min_element(bare.begin(), bare.end()));
    std::printf("target: checking / bare <= 1.10\n");
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    TBenchWindow window(argc, argv);
    auto* validate = window.Form().findChild<QPushButton*>(QStringLiteral("ValidateButton"));
    if (validate == nullptr) {
        std::fprintf(stderr, "no ValidateButton\n");
        return EXIT_FAILURE;
    }
    window.Form().InsightSpeedButtonClick();
    QApplication::processEvents();
    // The same runs over a display that shows nothing tell the window's share
    // from the loop's.
    TSilentRuns noDisplay;

    std::printf("validation: %d rounds, window, bare loop and silent display, reversed on "
                "alternate rounds\n",
                rounds);
    std::printf("%-18s %10s %10s %10s %8s %8s %8s %8s %14s %8s\n", "candidate", "window s",
                "bare s", "silent s", "ratio", "min", "max", "fastest", "window/silent", "wait ms");
    for (int index : {8, 0, 20}) {
        window.Display().SetSelectedIndex(index);
        SelectActiveFunction(index);
        std::vector<double> shown, bare, silent, ratios, windowShares;
        double longestWait = 0;
        for (int round = 0; round < rounds; ++round) {
            TWindowRun windowRun;
            double bareSeconds, silentSeconds;
            if (round % 2 == 0) {
                windowRun = ClickedSeconds(window, *validate);
                bareSeconds = BareSeconds();
                silentSeconds = SilentSeconds(noDisplay);
            } else {
                silentSeconds = SilentSeconds(noDisplay);
                bareSeconds = BareSeconds();
                windowRun = ClickedSeconds(window, *validate);
            }
            const double windowSeconds = windowRun.Seconds;
            longestWait = std::max(longestWait, windowRun.LongestWaitMilliseconds);
            shown.push_back(windowSeconds);
            bare.push_back(bareSeconds);
            silent.push_back(silentSeconds);
            ratios.push_back(windowSeconds / bareSeconds);
            windowShares.push_back(windowSeconds / silentSeconds);
        }
        std::printf(
            "%-18s %10.2f %10.2f %10.2f %8.4f %8.4f %8.4f %8.4f %14.4f %8.1f\n",
            std::string(CandidateTable[static_cast<std::size_t>(index)].DisplayName).c_str(),
            Median(shown), Median(bare), Median(silent), Median(ratios),
            *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()),
            *std::min_element(shown.begin(), shown.end()) /
                *std::min_element(bare.begin(), bare.end()),
            Median(windowShares), longestWait);
    }
    std::printf("target: ratio <= 1.10\n");
    BenchLoadedCopy(rounds);
    return 0;
}
