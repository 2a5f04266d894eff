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

inline const QColor& title()
{
    static const QColor c(0x1C, 0x1C, 0x1E);
    return c;
}
inline const QColor& secondary()
{
    static const QColor c(0x6E, 0x6E, 0x73);
    return c;
}
inline const QColor& faint()
{
    static const QColor c(0xA1, 0xA1, 0xA6);
    return c;
}
inline const QColor& border()
{
    static const QColor c(0xE5, 0xE5, 0xEA);
    return c;
}
inline const QColor& lightFill()
{
    static const QColor c(0xF2, 0xF2, 0xF7);
    return c;
}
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

QFont displayBold(qreal size);
QFont displayBlack(qreal size);
QFont tracked(QFont font, qreal spacing);

// A one-line (or wrapping) text in a font and colour; it lets clicks through to its parent.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// A symbol at a point size in one colour.
QLabel* symbol(const QString& name, const QColor& color, qreal pointSize, Symbols::Weight weight,
               QWidget* parent);

// A 1-point line in the border colour.
QWidget* divider(QWidget* parent);
// A filled circle of one colour (the dots before the figures' labels).
QWidget* dot(const QColor& color, int diameter, QWidget* parent);
// The light blue circle with the template wand in the middle.
QLabel* wandCircle(qreal diameter, qreal symbolSize, QWidget* parent);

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
