#pragma once

#include "design/Shadow.h"
#include "design/ShadowHost.h"

#include <QColor>
#include <QWidget>

namespace zered {

// A plain container drawn as a filled rounded rectangle (or capsule) with an optional inner
// border; its shadow, if any, is painted by the ShadowCanvas or ShadowHost above it.
class RoundedBox : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    explicit RoundedBox(QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    void setCornerRadius(qreal radius); // < 0: a capsule
    void setBorder(const QColor& color, qreal width = 1.0);
    void setShadow(const Shadow& shadow);

    QColor fill() const { return fill_; }
    QColor border() const { return border_; }
    qreal borderWidth() const { return borderWidth_; }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override { return shadow_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor fill_ = Qt::transparent;
    qreal radius_ = 12;
    QColor border_ = Qt::transparent;
    qreal borderWidth_ = 1;
    Shadow shadow_;
};

// A plain container that paints the shadows its pieces cast, behind them (see ShadowHost).
class ShadowCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit ShadowCanvas(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ShadowHost* shadows_;
};

} // namespace zered
