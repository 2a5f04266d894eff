#include "mainwindow/AuthBackdrop.h"

#include "design/Color.h"
#include "design/Glass.h"
#include "mainwindow/AuthControls.h"

#include <QPainter>

namespace zered::authview {

void AuthCard::setDecorated(ModeSwitch* modeSwitch, PrimaryButton* primary)
{
    modeSwitch_ = modeSwitch;
    primary_ = primary;
}

QPainterPath AuthCard::shadowShape() const
{
    return Glass::roundedRect(QRectF(rect()), kCardRadius);
}

Shadow AuthCard::castShadow() const
{
    return {QColor::fromRgbF(0, 0, 0, 0.06), 24, {0, 8}};
}

void AuthCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 1.5;
    const QPainterPath card = Glass::roundedRect(QRectF(rect()), kCardRadius);
    p.fillPath(card, Qt::white);
    p.setClipPath(card);
    if (modeSwitch_) {
        // Only the part outside the switch's track: inside, the switch paints it itself.
        p.save();
        p.setClipRegion(QRegion(rect()) - QRegion(modeSwitch_->geometry()), Qt::IntersectClip);
        const QPoint origin = modeSwitch_->pos();
        for (bool signUp : {false, true}) {
            const qreal opacity = modeSwitch_->pillOpacity(signUp);
            if (opacity > 0)
                Glass::paintShadow(
                    p, ModeSwitch::pillPath(modeSwitch_->pillRect(signUp).translated(origin)),
                    segmentShadow(opacity));
        }
        p.restore();
    }
    if (primary_ && primary_->isReady())
        Glass::paintShadow(p, Glass::roundedRect(QRectF(primary_->geometry()), kButtonRadius),
                           primaryGlow());
    p.setClipping(false);
    p.setPen(QPen(Color::zeredLightGray(), stroke));
    p.drawPath(Glass::roundedRect(
        QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2),
        kCardRadius - stroke / 2));
}

QPainterPath LogoTile::shadowShape() const
{
    return Glass::roundedRect(QRectF(rect()), cornerRadius());
}

Shadow LogoTile::castShadow() const
{
    return {Color::withOpacity(Color::zeredTextPrimary(), 0.25), 16, {0, 6}};
}

} // namespace zered::authview
