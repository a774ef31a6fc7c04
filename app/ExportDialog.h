#pragma once
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The save dialog of a window's exports: Qt's own, so that it looks the same
// everywhere and tests can answer it, opening in the working folder.
QFileDialog* MakeExportDialog(QWidget* parent);

// The dialog's detail view shows every column whole inside it: the size,
// type and date as wide as they need, the name in what is left.
void ShowFileColumnsWhole(QFileDialog& dialog);

// The chosen file name, with the suffix of the chosen filter when it has
// none of the offered ones; empty when cancelled. Filters are written
// "Description (*.ext)". A `proposedName` stands in the dialog with the
// filter of its suffix chosen; without one the dialog keeps what it showed last.
QString AskExportFileName(QFileDialog& dialog, const QString& caption, const QStringList& filters,
                          const QString& proposedName = {});
