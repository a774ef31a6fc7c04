#pragma once
#include "app/WindowServices.h"
#include "judge/ComparisonExport.h"
#include "judge/LogComparison.h"

#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;

// The logs of many runs and machines side by side: a row per candidate, a
// column per machine, version and placement, each column's fastest
// implementation in bold and any failed validation in red; the same relative
// to a chosen column, and as a chart. Logs come from the file dialog or are
// dropped on the window; they are only read. Figures carry the user's
// decimal separator.
class TCompareForm : public QWidget {
    Q_OBJECT
public:
    // `localForm`: how this program dates its stamps on this machine;
    // `thisBuild`: where its block lies as linked.
    TCompareForm(const TWindowServices& services, TLocalStampForm localForm, TThisBuild thisBuild,
                 QWidget* parent = nullptr);
    ~TCompareForm() override;

    // Adds logs to those compared (each once) and reads them all again.
    void AddLogs(const QStringList& fileNames);
    // Adds the logs and batch documents under a folder, such as a fleet's results.
    void AddFolder(const QString& folder);

    void OpenLogsButtonClick();
    void OpenFolderButtonClick();
    void ReferenceBoxChange();
    void ExportCsvButtonClick();
    void ExportMarkdownButtonClick();
    // The work of the exports once a file name is chosen: the view shown.
    void ExportCsv(const QString& fileName) const;
    void ExportMarkdown(const QString& fileName) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void ShowComparison();
    void ShowTable();
    void ShowChart();
    // Columns as wide as their contents, widened alike to fill the table.
    void FitColumnsToWidth();
    // "2: AMD EPYC, family 0AF; line offset 32", the run after `beforeRun`.
    QString ColumnLabel(std::size_t column, QStringView beforeRun) const;

    const IUserLocale& Locale;
    ILogReading& LogReading;
    const TLocalStampForm LocalForm;
    const TThisBuild ThisBuild;
    IWholeFiles& WholeFiles;
    QStringList LogFileNames;
    TLogComparison Comparison;
    std::vector<TColumnShortName> ShortNames;
    std::optional<std::size_t> ReferenceColumn;

    QLabel* SummaryLabel;
    QComboBox* ReferenceBox;
    QSplitter* Split;
    QTableWidget* CompareGrid;
    QChartView* ChartView;
    QPushButton* OpenLogsButton;
    QPushButton* OpenFolderButton;
    QPushButton* ExportCsvButton;
    QPushButton* ExportMarkdownButton;
    QPushButton* CloseButton;
    QFileDialog* OpenDialog;
    QFileDialog* FolderDialog;
    QFileDialog* ExportDialog;
};
