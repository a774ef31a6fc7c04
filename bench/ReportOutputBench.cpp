// Save Results and Print Results on a long report in the main window
// (offscreen, printing to a PDF file): the time each takes and the longest the
// window waits between two turns of its event loop meanwhile, as a 10 ms
// timer sees it.
//
//   bench_report_output [lines]

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <utility>

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    TBenchWindow window(argc, argv);
    for (int i = 0; i < count; ++i)
        window.Report().Add("Max_ZRN_IA32_1_a\t8\t" + std::to_string(800 + i % 800));
    window.Display().Repaint();

    QTemporaryDir folder;
    const auto [saveMs, saveWait] = TimedWithTicks(
        [&] { window.Form().SaveReport(folder.filePath(QStringLiteral("report.txt"))); });
    std::printf("%d lines: save %.0f ms, longest wait %.0f ms\n", count, saveMs, saveWait);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("report.pdf")));
    const auto [printMs, printWait] = TimedWithTicks([&] { window.Form().PrintReport(printer); });
    std::printf("%d lines: print %.0f ms, longest wait %.0f ms\n", count, printMs, printWait);
    return 0;
}
