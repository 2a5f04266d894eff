#pragma once

#include "design/Tween.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

namespace zered {

// Two texts across each other: the old one fades out while the new one fades in.
class FadingText : public QWidget
{
    Q_OBJECT
public:
    FadingText(const QFont& font, const QColor& color, QWidget* parent = nullptr);
    QString text() const { return text_; }
    // With a curve the change cross-fades; without, it is immediate.
    void setText(const QString& text, std::optional<Curve> curve = std::nullopt);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The top of the first line's letters, for aligning beside another text's baseline.
    int ascent() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font_;
    QColor color_;
    QString text_;
    QString previous_;
    Tween* fade_;
};

} // namespace zered
