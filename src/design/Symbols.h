#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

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
QPixmap pixmap(const QString& symbolName, const QColor& color, qreal size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& symbolName, const QColor& color, qreal size);
} // namespace Symbols

} // namespace zered
