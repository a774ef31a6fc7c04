#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The About box: shown modally, centred on the screen, closed by OK.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Copyright;
    QLabel* Comments;
    QPushButton* OKButton;
    // Beside the icon: the version the program reads from its own file.
    QLabel* ProgramVersion;

protected:
    void showEvent(QShowEvent* event) override;
};

// The program's About box, created hidden at start-up.
extern TAboutForm* AboutForm;
