#pragma once
#include <string>
#include <vector>

class QFont;
class QPrinter;
class QTextOption;

// Prints the lines alone, laid out as on the screen (`font` and `option` at
// 96 dots per inch) and scaled to the printer's resolution. A line never
// breaks across pages. The window goes on repainting while a long report
// prints; input waits until the print is done.
void PrintReportLines(QPrinter& printer, const std::vector<std::string>& lines, const QFont& font,
                      const QTextOption& option);
