#pragma once

// What the sign-in form sits on: the white card and the logo tile, each casting its shadow onto
// the scrolled column (a ShadowCanvas).

#include "design/Shadow.h"
#include "design/ZeredLogoView.h"

#include <QPointer>
#include <QWidget>

namespace zered::authview {

class ModeSwitch;
class PrimaryButton;

inline constexpr qreal kCardRadius = 24;

// The white card. Shadows that spill out of its children onto it (the switch's pill, the
// primary button's glow) are painted here, under the children.
class AuthCard : public QWidget, public ShadowCaster
{
public:
    explicit AuthCard(QWidget* parent)
        : QWidget(parent)
    {}
    void setDecorated(ModeSwitch* modeSwitch, PrimaryButton* primary);

    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<ModeSwitch> modeSwitch_;
    QPointer<PrimaryButton> primary_;
};

// The brand logo with its dark drop shadow.
class LogoTile : public ZeredLogoView, public ShadowCaster
{
public:
    using ZeredLogoView::ZeredLogoView;

    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;
};

} // namespace zered::authview
