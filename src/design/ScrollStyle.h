#pragma once

#include <QColor>

class QAbstractScrollArea;
class QScrollArea;

namespace zered {

// Scroll areas inside the main window's cards: no frame, no background of their own (the card
// shows through), and a thin rounded scroll indicator instead of the desktop's arrowed bar.
namespace ScrollStyle {
// After setWidget(): QScrollArea gives its content a filled background, taken back here.
// The indicator is dark for light cards; a dark card passes a light one.
void makeQuiet(QScrollArea* area, const QColor& indicator = QColor(0, 0, 0, 71));
// The same without the indicators, for an area whose bars never show: a styled bar is measured
// again each time its area is laid out.
void makePlain(QScrollArea* area);
void thinIndicators(QAbstractScrollArea* area, const QColor& indicator = QColor(0, 0, 0, 71));
// A slimmer vertical indicator kept clear of the ends by 10 px, for a scroll view that fills a
// page (the onboarding's).
void pageIndicator(QAbstractScrollArea* area, const QColor& indicator);
} // namespace ScrollStyle

} // namespace zered
