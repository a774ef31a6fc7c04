#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

// A tool-button glyph stored as a strip of two square images, normal then
// greyed; the colour of the strip's bottom-left pixel is transparent.
QIcon TwoImageGlyph(const QString& resourcePath);

inline const QString SaveResultsGlyphPath = QStringLiteral(":/images/SaveResultsGlyph.xpm");
inline const QString PrintResultsGlyphPath = QStringLiteral(":/images/PrintResultsGlyph.xpm");
inline const QString AboutGlyphPath = QStringLiteral(":/images/AboutGlyph.xpm");
inline const QString InsightGlyphPath = QStringLiteral(":/images/InsightGlyph.xpm");

// The program's icon: a black integrated circuit with yellow pins.
QPixmap ProgramIconPixmap();
