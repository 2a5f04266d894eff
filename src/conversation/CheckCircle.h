#pragma once

#include <QRectF>

class QPainter;

namespace zered {

// The round tick of a note's checkbox and of a multiple-choice row: a ring, grey when off and
// pink when on, filled pink under a white check mark when on. `ticked` runs from 0 to 1 while
// the change animates.
void paintCheckCircle(QPainter& painter, const QRectF& circle, double ticked, qreal symbolSize);

} // namespace zered
