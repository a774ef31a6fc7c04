// The cost of answering the window system during a run: validation clicked
// through its button, whose handler takes the window system's events at its
// refreshes, beside the same validation called straight on the window, which
// takes none. Interleaved round by round, the order reversed on alternate
// rounds; prints the median and range of the ratio. Run it on a real X
// server (QT_QPA_PLATFORM=xcb) to include the X connection.
//
//   bench_window_system_answer [rounds]

#include "BenchSupport.h"
#include "BenchWindow.h"

#include "judge/Statistics.h"

#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double Seconds(const std::function<void()>& run) {
    const std::int64_t start = Now();
    run();
    return ElapsedSeconds(start);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TBenchWindow window(argc, argv);
    auto* validate = window.Form().findChild<QPushButton*>(QStringLiteral("ValidateButton"));
    if (validate == nullptr) {
        std::fprintf(stderr, "no ValidateButton\n");
        return EXIT_FAILURE;
    }
    constexpr int FastestCandidate = 8;
    window.Display().SetSelectedIndex(FastestCandidate);

    const auto clicked = [&] { validate->click(); };
    const auto direct = [&] { window.SingleRuns().ValidateActiveFunction(); };
    std::vector<double> clickedSeconds, directSeconds, ratios;
    for (int round = 0; round < rounds; ++round) {
        double byClick, byCall;
        if (round % 2 == 0) {
            byClick = Seconds(clicked);
            byCall = Seconds(direct);
        } else {
            byCall = Seconds(direct);
            byClick = Seconds(clicked);
        }
        clickedSeconds.push_back(byClick);
        directSeconds.push_back(byCall);
        ratios.push_back(byClick / byCall);
    }
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("validation of %s on %s, %d rounds\n",
                std::string(CandidateTable[FastestCandidate].DisplayName).c_str(),
                qPrintable(QGuiApplication::platformName()), rounds);
    std::printf("%-28s %10s %10s %8s %8s %8s\n", "", "clicked s", "direct s", "ratio", "min",
                "max");
    std::printf("%-28s %10.3f %10.3f %8.4f %8.4f %8.4f\n", "answering the window system",
                Median(clickedSeconds), Median(directSeconds), Median(ratios), *least, *most);
    return 0;
}
