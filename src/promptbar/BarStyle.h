#pragma once

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Symbols.h"

#include <QLabel>

namespace zered {

// Colour constants shared by the prompt bar and its companion views.
namespace BarColors {
inline QColor ink() { return Color::zeredInk(); }
inline QColor pink22() { return Color::withOpacity(Color::zeredPink(), 0.22); }
inline QColor pink() { return Color::zeredPink(); }
inline QColor peach() { return Color::zeredPeach(); }
inline QColor white() { return Color::white(1.0); }
inline QColor white85() { return Color::white(0.85); }
inline QColor white06() { return Color::white(0.06); }
inline QColor white18() { return Color::white(0.18); }
} // namespace BarColors

// A one-line label that shortens its text to fit (at the tail or in the middle) instead of
// pushing its layout wider.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();
    QString full_;
    Qt::TextElideMode mode_;
};

// Small builders for the labels every view of the bar uses.
namespace BarUi {
QLabel* text(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
// A system symbol at a point size and weight, as a fixed-size label.
QLabel* symbol(const QString& name, const QColor& color, qreal pointSize, Symbols::Weight weight,
               QWidget* parent = nullptr);
void setTextColor(QLabel* label, const QColor& color);
} // namespace BarUi

} // namespace zered
