/*
 * Builds a small modal dialog of fixed size and centres it whenever it is shown. The constructor
 * places the children by fixed coordinates: the panel first, then the labels inside it, then the
 * button below. Wrapped labels are measured against the panel, so the panel must have its size
 * before they are made.
 */
#include "app/AboutUnit.h"

#include "app/FormLook.h"
#include "app/Glyphs.h"
#include "app/LocalText.h"
#include "sysinfo/SystemInfoUnit.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TAboutForm* AboutForm = nullptr;

namespace {
constexpr QSize ClientSize{227, 213};

constexpr int PanelMargin = 8;

QLabel* MakeLabel(QWidget* parent, const char* text, QRect place, bool wordWrap) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(place);
    label->setWordWrap(wordWrap);
    return label;
}

// The fallback face draws wider than the designed one: a wrapped label widens
// within the panel until its lines fit the designed height.
void FitWrappedLabel(QLabel& label) {
    // In the panel, 209 wide, a label at x = 8 can grow to 209 - 8 - 8 = 193.
    const int widest = label.parentWidget()->width() - label.x() - PanelMargin;
    int width = label.width();
    // Stops at the first width that fits, or at the widest even if the text still needs more
    // height.
    while (width < widest && label.heightForWidth(width) > label.height())
        ++width;
    label.resize(width, label.height());
}
} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("About"));
    ApplyFormLook(*this);
    setFixedSize(ClientSize);
    setModal(true);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 209, 161);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    QPalette panelPalette = Panel1->palette();
    panelPalette.setColor(QPalette::Window, panelPalette.color(QPalette::Base));
    Panel1->setPalette(panelPalette);
    // A child widget does not paint its own background by default, so without this the palette set
    // above would not show.
    Panel1->setAutoFillBackground(true);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setPixmap(ProgramIconPixmap());
    ProgramIcon->setScaledContents(true);

    ProductName = MakeLabel(Panel1, "Product Name: Kestle Benchmark and Validation Tool",
                            {8, 80, 148, 26}, true);
    FitWrappedLabel(*ProductName);
    Copyright = MakeLabel(Panel1, "Copyright: the Kestle team", {8, 112, 94, 13}, false);
    Copyright->adjustSize();
    Comments = MakeLabel(Panel1, "Max(A, B) speed and checks", {8, 136, 155, 13}, true);
    FitWrappedLabel(*Comments);

    ProgramVersion =
        new QLabel(QStringLiteral("Version ") + FromLocalText(ProgramVersionText()), Panel1);
    ProgramVersion->move(80, 28);
    ProgramVersion->adjustSize();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(71, 180, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // On a 1920 x 1080 screen at the origin the centre is (959, 539) and that of the 227 x 213
    // form (113, 106), so the form moves to (846, 433).
    if (const QScreen* shown = screen())
        move(shown->geometry().center() - rect().center());
}
