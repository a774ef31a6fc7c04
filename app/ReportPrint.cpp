#include "app/ReportPrint.h"

#include "app/FormLook.h"
#include "platform/KestleError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

namespace {

// The longest the window goes without repainting while a print runs.
constexpr qint64 RepaintIntervalMilliseconds = 50;

} // namespace

void PrintReportLines(QPrinter& printer, const std::vector<std::string>& lines, const QFont& font,
                      const QTextOption& option) {
    QPainter painter;
    if (!painter.begin(&printer))
        throw KestleError("Printing on \"" + printer.printerName().toStdString() +
                          "\" failed: the print job could not be started");
    const double scale = printer.resolution() / LogicalPixelsPerInch;
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    const double pageWidth = printable.width() / scale;
    const double pageHeight = printable.height() / scale;
    painter.scale(scale, scale);
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    double top = 0;
    for (const std::string& text : lines) {
        QTextLayout layout(QString::fromLatin1(text), font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(pageWidth);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (top > 0 && top + line.height() > pageHeight) {
                printer.newPage();
                top = 0;
            }
            line.draw(&painter, QPointF(0, top));
            top += line.height();
        }
        if (sinceRepaint.elapsed() >= RepaintIntervalMilliseconds) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceRepaint.restart();
        }
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw KestleError("Printing on \"" + printer.printerName().toStdString() + "\" failed");
}
