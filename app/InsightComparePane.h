#pragma once

class ISystemTexts;
class QPushButton;
class QWidget;
class TCompareForm;
struct TWindowServices;

// The comparison of logs, a window of its own, opened from its button.
class TInsightComparePane {
public:
    TInsightComparePane(QWidget* window, const ISystemTexts& system,
                        const TWindowServices& services);

    void Open();

    QPushButton* const Button;

private:
    QWidget* const Window;
    const ISystemTexts& System;
    const TWindowServices& Services;
    TCompareForm* Form = nullptr;
};
