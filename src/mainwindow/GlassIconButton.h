#pragma once

#include "design/Shadow.h"

#include <functional>

#include <QAbstractButton>

namespace zered {

// The top bar's round buttons (sidebar toggle, sign-out): a 36-point circle of light glass with
// a hairline outline and a soft shadow (painted by the bar), holding a 16-point symbol in black.
class GlassIconButton : public QAbstractButton, public ShadowCaster
{
    Q_OBJECT
public:
    GlassIconButton(const QString& symbol, const QString& accessibleName,
                    QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    QSize sizeHint() const override { return {36, 36}; }
    // The widget whose picture the glass frosts (the page under the bar).
    void setBackdrop(std::function<QWidget*()> backdrop) { backdrop_ = std::move(backdrop); }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::function<QWidget*()> backdrop_;
    QString symbol_;
};

} // namespace zered
