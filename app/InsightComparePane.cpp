/*
 * Puts a button on the window and opens the comparison form, which is built at the first Open and
 * kept for later ones.
 */
#include "app/InsightComparePane.h"

#include "app/CompareUnit.h"
#include "app/InsightExport.h"
#include "app/WindowServices.h"
#include "sysinfo/SystemTexts.h"

#include <QPushButton>

TInsightComparePane::TInsightComparePane(QWidget* window, const ISystemTexts& system,
                                         const TWindowServices& services)
    : Button(new QPushButton(QObject::tr("Co&mpare Logs..."), window)), Window(window),
      System(system), Services(services) {
    Button->setObjectName(QStringLiteral("CompareButton"));
}

void TInsightComparePane::Open() {
    if (Form == nullptr)
        Form = new TCompareForm(Services, TLocalStampForm(Services.Locale, System.CpuMachineText()),
                                ThisBuildOf(System), Window);
    // show() changes nothing for a form already open, so the two calls after it bring it in front.
    Form->show();
    Form->raise();
    Form->activateWindow();
}
