/*
 * Sets up the save dialog and turns the user's answer into a file name with a suffix. One dialog
 * serves many questions: AskExportFileName() renews its caption and filters at each call, while
 * the folder stays where the user left it.
 */
#include "app/ExportDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeView>

namespace {

// The suffix a filter "Description (*.ext)" asks for, with its point.
QString FilterSuffix(const QString& filter) {
    // "CSV table (*.csv)" gives ".csv". The match stops at a space or bracket, so of several
    // patterns the first counts; "(*)" gives an empty suffix.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\*(\\.[^) ]+)")).match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

void ShowFileColumnsWhole(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    // "treeView" is Qt's own name for the detail list; if it is not found, the columns stay as
    // they are.
    if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

QFileDialog* MakeExportDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("ExportDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QDir::currentPath());
    ShowFileColumnsWhole(*dialog);
    return dialog;
}

QString AskExportFileName(QFileDialog& dialog, const QString& caption, const QStringList& filters,
                          const QString& proposedName) {
    dialog.setWindowTitle(caption);
    dialog.setNameFilters(filters);
    if (!proposedName.isEmpty()) {
        for (const QString& filter : filters)
            if (proposedName.endsWith(FilterSuffix(filter), Qt::CaseInsensitive)) {
                dialog.selectNameFilter(filter);
                break;
            }
        dialog.selectFile(proposedName);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString fileName = dialog.selectedFiles().value(0);
    for (const QString& filter : filters)
        if (fileName.endsWith(FilterSuffix(filter), Qt::CaseInsensitive))
            return fileName;
    // With the CSV filter "runs" becomes "runs.csv" and "runs.txt" becomes "runs.txt.csv", while
    // "runs.CSV" was returned unchanged above.
    return fileName + FilterSuffix(dialog.selectedNameFilter());
}
