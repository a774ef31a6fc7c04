/*
 * Lays out each report line in logical pixels, draws its wrapped rows one below the other and
 * starts a new page when the next row would not fit. The painter's scale turns logical pixels into
 * printer dots, so the page's size is divided by it before any layout.
 */
#include "app/ReportPrint.h"

#include "app/FormLook.h"
#include "app/LocalText.h"
#include "app/WindowSystemPace.h"
#include "platform/KestleError.h"

#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

void PrintReportLines(QPrinter& printer, const std::vector<std::string>& lines, const QFont& font,
                      const QTextOption& option) {
    QPainter painter;
    if (!painter.begin(&printer))
        throw KestleError("Printing on \"" + ToLocalText(printer.printerName()) +
                          "\" failed: the print job could not be started");
    // At 480 dots per inch and 96 logical pixels per inch the scale is 5: a printable width of
    // 3840 dots leaves 768 logical pixels for wrapping.
    const double scale = printer.resolution() / LogicalPixelsPerInch;
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    const double pageWidth = printable.width() / scale;
    const double pageHeight = printable.height() / scale;
    painter.scale(scale, scale);
    TWindowSystemPace pace;
    pace.Restart();
    double top = 0;
    for (const std::string& text : lines) {
        QTextLayout layout(FromLocalText(text), font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(pageWidth);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Tested for each wrapped row. Without `top > 0`, a row taller than the page would
            // leave a blank page before it.
            if (top > 0 && top + line.height() > pageHeight) {
                printer.newPage();
                top = 0;
            }
            line.draw(&painter, QPointF(0, top));
            top += line.height();
        }
        pace.AnswerWhenDue();
    }
    // Ending the job here, not in the painter's destructor, lets a failure to finish it be raised.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw KestleError("Printing on \"" + ToLocalText(printer.printerName()) + "\" failed");
}
