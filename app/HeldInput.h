#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QWidget;
class QWindow;

// A long run on the user-interface thread takes no input: clicks and keys
// wait and take effect when it is done. While one of these lives, the input
// that reaches the program's windows is held and delivered, in its order,
// when it goes; Escape alone is taken at once, as a request to stop the run.
class TInputHeldDuringRun final : public QObject {
public:
    TInputHeldDuringRun();
    ~TInputHeldDuringRun() override;
    TInputHeldDuringRun(const TInputHeldDuringRun&) = delete;
    TInputHeldDuringRun& operator=(const TInputHeldDuringRun&) = delete;

    // Between the steps of the run: takes the input waiting now and, where
    // Escape was pressed, asks `question` over `parent`. Whether to stop.
    bool StopConfirmed(QWidget* parent, const QString& question);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EscapePressed = false;
    std::vector<std::pair<QPointer<QWindow>, std::unique_ptr<QEvent>>> Held;
};
