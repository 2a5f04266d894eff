#pragma once

#include "design/PillButton.h"
#include "design/Symbols.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace zered {

class ZeredStrings;

// Small views and looks the dashboard and templates views share.
namespace DashboardParts {

// The dashboard's own fills: the sheets' background and the circle behind the template wand.
inline const QColor& sheetBackground()
{
    static const QColor c(0xF0, 0xF0, 0xF5);
    return c;
}
inline const QColor& iconCircle()
{
    static const QColor c(0xEB, 0xF1, 0xFF);
    return c;
}

// A filled circle of one colour (the dots before the figures' labels).
QWidget* dot(const QColor& color, int diameter, QWidget* parent);
// The light blue circle with the template wand in the middle.
QLabel* wandCircle(qreal diameter, qreal symbolSize, QWidget* parent);

// The pill only tells (a badge): the pointer goes through it, Tab goes past it and a screen reader
// reads it as text.
void makeBadge(PillButton* pill);

// A plain capsule button: symbol then text.
PillButton::Look capsuleLook(const QString& symbol, const QFont& font, const QColor& foreground,
                             const QColor& fill, QMargins padding, int spacing = 8);

// The nearest ShadowCanvas (or ShadowHost owner) above a widget repaints its shadow.
void repaintShadow(QWidget* widget);

// A text for a StyledTextView: its line breaks become the line separators that a text layout
// breaks at.
QString withLineBreaks(QString text);

// French exactly when the language setting is "fr".
QString text(const ZeredStrings& strings, const QString& english, const QString& french);

} // namespace DashboardParts

} // namespace zered
