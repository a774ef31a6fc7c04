#include "app/InsightPlacementPane.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Each placement with its offset; as linked the block may already lie at one
// that a placement asks for, and then the two place every copy alike.
QString PlacementText(TBlockPlacement placement) {
    const unsigned linked = LineOffsetOfBlock(CandidateBlock());
    const auto lineOffset = LineOffsetOf(placement);
    if (!lineOffset)
        return QObject::tr("as linked, at offset %1 in a 64-byte line").arg(linked);
    const QString text = QObject::tr("at offset %1 in a 64-byte line").arg(*lineOffset);
    return *lineOffset == linked ? QObject::tr("%1, as linked").arg(text) : text;
}

} // namespace

TInsightPlacementPane::TInsightPlacementPane(QWidget* window)
    : Box(new QComboBox(window)), Label(new QLabel(QObject::tr("Candidate &block:"), window)) {
    Box->setObjectName(QStringLiteral("PlacementBox"));
    for (const TBlockPlacement placement : BlockPlacements)
        Box->addItem(PlacementText(placement), static_cast<int>(placement));
    Label->setBuddy(Box);
}

void TInsightPlacementPane::Show(TBlockPlacement placement) {
    Box->setCurrentIndex(Box->findData(static_cast<int>(placement)));
}

TBlockPlacement TInsightPlacementPane::Chosen() const {
    return static_cast<TBlockPlacement>(Box->currentData().toInt());
}
