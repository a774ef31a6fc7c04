#pragma once
#include "candidates/CandidatePlacement.h"

class QComboBox;
class QLabel;
class QWidget;

// Where the candidate block lies: the box that shows the records' placement
// and offers the others.
class TInsightPlacementPane {
public:
    explicit TInsightPlacementPane(QWidget* window);

    void Show(TBlockPlacement placement);
    TBlockPlacement Chosen() const;

    QComboBox* const Box;
    QLabel* const Label;
};
