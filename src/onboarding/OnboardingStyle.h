#pragma once

// What is the onboarding's own look: its fonts, its accent continue capsule and the header of its
// question pages.

#include "design/PillButton.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPointF>

class QWidget;

namespace zered::ob {

// The display face, Black and Bold (Fonts::display).
QFont black(qreal size, qreal tracking = 0);
QFont bold(qreal size, qreal tracking = 0);
// "Instrument Sans" with a weight.
QFont sans(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
QFont system(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);

// The onboarding's pill: it stands on its own (it paints its own shadow), keeps the arrow
// pointer and takes single clicks, so the second press of a double click never reaches the page
// that its first one brought.
PillButton* pillButton(const QString& text, const PillButton::Look& look, QWidget* parent);
// The accent continue capsule: black text on the accent colour with the accent shadow at 50 %.
PillButton::Look accentLook(const QFont& font, qreal shadowRadius, QPointF shadowOffset,
                            QMargins padding);
PillButton* accentButton(const QString& text, const QFont& font, qreal shadowRadius,
                         QPointF shadowOffset, QMargins padding, QWidget* parent);

// The header of the question pages: the pink step caption, the large title and the subtitle, 10
// points apart, inside the given padding.
QWidget* pageHeader(const QString& caption, const QString& title, const QString& subtitle,
                    QMargins padding, QWidget* parent);

// The keys the pages teach for the bar: Alt+Space, or, where the desktop kept Alt+Space
// (`toggleCommand` given, see OnboardingServices), the shortcut the user binds to that command.
QString shortcutKeys(const QString& toggleCommand);
// Where the desktop kept Alt+Space: the sentence that says what to bind, over the command itself,
// both centred, in `color` at `size`.
QWidget* toggleBindingNote(const QString& toggleCommand, qreal size, const QColor& color,
                           QWidget* parent);

} // namespace zered::ob
