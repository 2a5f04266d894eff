#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QPointF;

namespace zered {

// System symbol names, as the design names icons, drawn from bundled SVG icons and tinted.
namespace Symbols {
// Symbol name -> bundled icon file name (without ".svg").
const QHash<QString, QString>& table();
// ":/symbols/<file>.svg", or empty for an unknown name.
QString resourcePath(const QString& symbolName);
bool has(const QString& symbolName);
// A square pixmap of the symbol in one colour, at the device pixel ratio given; an unknown
// name gives a transparent square of the same size.
QPixmap pixmap(const QString& symbolName, const QColor& color, qreal size,
               qreal devicePixelRatio = 1.0);
QIcon icon(const QString& symbolName, const QColor& color, qreal size);

// A symbol as the design sizes it: in points, like the text it sits beside, at a weight.
enum class Weight { regular, medium, semibold, bold };
// The square a symbol of that point size takes (the icons' drawing area, without the blank rim
// around it): 1.25 points per point, which gives the symbols the presence of text of that size.
int boxSize(qreal pointSize);
// Semibold and bold draw the bold icons where they exist ("-bold" files); the ".fill" names are
// solid at every weight.
QString resourcePath(const QString& symbolName, Weight weight);
QPixmap glyph(const QString& symbolName, const QColor& color, qreal pointSize, Weight weight,
              qreal devicePixelRatio = 1.0);
// Draws a symbol at a point size centred on `center`; semibold and heavier font weights draw the
// bold icons where the set has them.
void drawCentered(QPainter& painter, const QString& symbolName, const QPointF& center,
                  qreal pointSize, const QColor& color, QFont::Weight weight = QFont::Normal);
} // namespace Symbols

} // namespace zered
