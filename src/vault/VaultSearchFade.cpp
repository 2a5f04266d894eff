#include "vault/VaultSearchFade.h"

#include "design/Compositor.h"
#include "design/LeavingPicture.h"
#include "design/Motion.h"
#include "design/PacedAnimation.h"
#include "design/Transition.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QSignalBlocker>

namespace zered {

VaultSearchFade::VaultSearchFade(QWidget* tab, QWidget* under, QAbstractButton* clearButton)
    : QObject(tab)
    , tab_(tab)
    , under_(under)
    , clear_(clearButton)
    , animation_(new PacedAnimation(this))
{
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(durationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& progress) { apply(Motion::easeInOut(progress.toReal())); });
    connect(animation_, &QAbstractAnimation::finished, this, &VaultSearchFade::finish);
}

bool VaultSearchFade::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void VaultSearchFade::run(const QRect& area, bool clearShown, const std::function<void()>& change)
{
    clearTo_ = clearShown ? 1 : 0;
    if (!Motion::isEnabled() || !Glass::blends(tab_) || !tab_->isVisible()) {
        finish();
        clear_->setVisible(clearShown);
        change();
        return;
    }
    // What shows now, a fade under way included, is where this change starts from.
    const QPixmap before = area.isEmpty() ? QPixmap() : tab_->grab(area);
    const double clearNow =
        clearEffect_ ? clearEffect_->opacity() : (clear_->isVisible() ? 1.0 : 0.0);
    {
        const QSignalBlocker quiet(animation_);
        animation_->stop();
    }
    delete leaving_.data();
    change();
    if (!before.isNull()) {
        leaving_ = new LeavingPicture(before, tab_);
        leaving_->setGeometry(area);
        leaving_->stackUnder(under_);
        leaving_->show();
    }
    clearFrom_ = clearNow;
    if (clearFrom_ != clearTo_ && !clearEffect_) {
        clearEffect_ = new QGraphicsOpacityEffect(clear_);
        clear_->setGraphicsEffect(clearEffect_);
    }
    if (clearEffect_)
        clear_->show();
    if (!leaving_ && !clearEffect_)
        return;
    apply(0);
    animation_->start();
}

void VaultSearchFade::apply(double eased)
{
    if (leaving_)
        leaving_->setState(1 - eased, QPointF());
    if (clearEffect_)
        clearEffect_->setOpacity(clearFrom_ + (clearTo_ - clearFrom_) * eased);
}

void VaultSearchFade::finish()
{
    {
        const QSignalBlocker quiet(animation_);
        animation_->stop();
    }
    delete leaving_.data();
    if (clearEffect_) {
        clear_->setGraphicsEffect(nullptr);
        clear_->setVisible(clearTo_ > 0);
    }
}

} // namespace zered
