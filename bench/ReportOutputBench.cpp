// Save Results and Print Results on long reports, with the main window
// (offscreen): the time each takes and the longest the window waits between
// two turns of its event loop meanwhile, seen by a 10 ms timer.
//
//   bench_report_output [lines]

#include "BenchSupport.h"
#include "BenchWindow.h"

#include "app/ReportPrint.h"

#include <QDir>
#include <QFont>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextOption>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Runs `work` while a timer ticks every 10 ms; returns the time it took and
// the longest gap between ticks, in milliseconds.
template <class TWork> std::pair<double, double> TimedWithTicks(TWork work) {
    QTimer ticker;
    std::int64_t lastTick = Now();
    double longestGap = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const std::int64_t now = Now();
        longestGap = std::max(longestGap, static_cast<double>(now - lastTick) / 1e6);
        lastTick = now;
    });
    ticker.start(10);
    const std::int64_t start = Now();
    lastTick = start;
    work();
    const double total = ElapsedSeconds(start) * 1000;
    longestGap = std::max(longestGap, static_cast<double>(Now() - lastTick) / 1e6);
    return {total, longestGap};
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    TBenchWindow window(argc, argv);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("Max_ZRN_IA32_1_a\t8\t" + std::to_string(800 + i % 800));
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("report.pdf")));
    QFont font;
    font.setPixelSize(11);
    const auto [printMs, printGap] =
        TimedWithTicks([&] { PrintReportLines(printer, lines, font, QTextOption()); });
    std::printf("%d lines: print %.0f ms, longest wait %.0f ms\n", count, printMs, printGap);
    return 0;
}
