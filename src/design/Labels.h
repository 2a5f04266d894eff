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
QLabel* text(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
// A system symbol at a point size and weight, as a fixed-size label.
QLabel* symbol(const QString& name, const QColor& color, qreal pointSize, Symbols::Weight weight,
               QWidget* parent = nullptr);
void setTextColor(QLabel* label, const QColor& color);
} // namespace Labels

} // namespace zered
