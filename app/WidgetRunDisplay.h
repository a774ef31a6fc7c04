#pragma once
#include "runs/RunDisplay.h"

#include <optional>

class QLineEdit;
class QPushButton;
class TMainForm;

// What the test runs see of the main window, over its controls.
class TWidgetRunDisplay final : public IRunDisplay {
public:
    explicit TWidgetRunDisplay(TMainForm& form) : Form(form) {}

    void SetText(TInfoBox box, const std::string& text) override;
    std::string Text(TInfoBox box) const override;
    void SetColour(TInfoBox box, TColour colour) override;
    void SetCaption(TRunButton button, const std::string& caption) override;

    void SetProgressMin(std::int32_t value) override;
    void SetProgressMax(std::int32_t value) override;
    void SetProgressPosition(std::int32_t value) override;

    // Brings the report memo up to date, then paints what is waiting to be
    // painted. Input stays queued.
    void Repaint() override;

    int CandidateCount() const override;
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    std::string CandidateName(int index) const override;

    // Gives the progress bar a position held back since it last changed.
    void SettleProgress();

private:
    std::int64_t ProgressStep(std::int32_t position) const;

    QLineEdit* Box(TInfoBox box) const;
    QPushButton* Button(TRunButton button) const;

    TMainForm& Form;
    std::optional<std::int32_t> HeldPosition;
    std::optional<std::int64_t> ShownStep;
};
