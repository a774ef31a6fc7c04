#pragma once
#include <QStringList>

#include <optional>

class QFileDialog;
class QMimeData;
class QPushButton;
class QWidget;

// Files of routines of the user's own: the buttons that load and unload
// them, their dialog, and the files a drop brings.
class TInsightRoutineFiles {
public:
    explicit TInsightRoutineFiles(QWidget* window);

    // The files the user chose in the dialog; nothing when it was cancelled.
    std::optional<QStringList> AskFiles() const;
    // Files, not folders or links to the web: what a drop may load.
    static QStringList LocalFiles(const QMimeData& data);

    QPushButton* const LoadButton;
    QPushButton* const UnloadButton;

private:
    QFileDialog* const Dialog;
};
