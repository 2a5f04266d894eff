#pragma once

class QAbstractScrollArea;
class QScrollArea;

namespace zered {

// Scroll areas inside the main window's cards: no frame, no background of their own (the card
// shows through), and a thin rounded scroll indicator instead of the desktop's arrowed bar.
namespace ScrollStyle {
// After setWidget(): QScrollArea gives its content a filled background, taken back here.
void makeQuiet(QScrollArea* area);
void thinIndicators(QAbstractScrollArea* area);
} // namespace ScrollStyle

} // namespace zered
