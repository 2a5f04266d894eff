#pragma once

#include "design/Symbols.h"

#include <QLabel>

namespace zered {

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

// Small builders for the plain labels the views share.
namespace Labels {

// Whether a label takes the pointer or lets it through to what lies under it (a card that is
// clicked as a whole).
enum class Clicks { Taken, PassThrough };

QLabel* text(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr,
             Clicks clicks = Clicks::Taken);

struct SymbolOptions
{
    // The ratio the glyph is drawn at; 0 draws it at the label's own.
    qreal pixelRatio = 2.0;
    // > 0: a column that wide with the symbol centred and the height left free; 0: no fixed size;
    // < 0: the symbol's box, fixed.
    int columnWidth = -1;
    Clicks clicks = Clicks::Taken;
};
// A system symbol at a point size and weight.
QLabel* symbol(const QString& name, const QColor& color, qreal pointSize, Symbols::Weight weight,
               QWidget* parent = nullptr, const SymbolOptions& options = {});
// Redraws a symbol label made with a pixel ratio of 0 with another symbol or colour.
void setSymbol(QLabel* label, const QString& name, const QColor& color, qreal pointSize,
               Symbols::Weight weight);
void setTextColor(QLabel* label, const QColor& color);
} // namespace Labels

} // namespace zered
