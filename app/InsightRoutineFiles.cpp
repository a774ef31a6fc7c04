/*
 * Collects the paths of files to load, from a dialog kept for repeated use or from dropped data,
 * and returns them without opening the files.
 */
#include "app/InsightRoutineFiles.h"

#include "app/ExportDialog.h"
#include "app/FormLook.h"

#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace {

QFileDialog* MakeLoadDialog(QWidget* window) {
    auto* dialog = new QFileDialog(window, QObject::tr("Load Routines"), QDir::currentPath());
    dialog->setObjectName(QStringLiteral("LoadDialog"));
    // Qt's own dialog is built of widgets the program can reach, which a native one does not
    // offer.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Several files may be chosen at once, and each must exist.
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // Either form is told by its content, so any name may hold one.
    dialog->setNameFilters({QObject::tr("Objects, listings and sources (*.o *.txt *.c *.s *.S)"),
                            QObject::tr("All files (*)")});
    ShowFileColumnsWhole(*dialog);
    return dialog;
}

} // namespace

TInsightRoutineFiles::TInsightRoutineFiles(QWidget* window)
    : LoadButton(MakeNamedButton(QObject::tr("&Load Routines..."), "LoadRoutinesButton", window)),
      UnloadButton(MakeNamedButton(QObject::tr("&Unload"), "UnloadButton", window)),
      Dialog(MakeLoadDialog(window)) {}

std::optional<QStringList> TInsightRoutineFiles::AskFiles() const {
    // exec blocks until the dialog closes; a cancel gives no value rather than an empty list.
    if (Dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return Dialog->selectedFiles();
}

QStringList TInsightRoutineFiles::LocalFiles(const QMimeData& data) {
    QStringList files;
    // Web links are skipped and the order of the rest is kept; data without URLs gives an empty
    // list.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}
