#include "design/SpringReveal.h"

#include "design/PictureFade.h"
#include "design/Transition.h"
#include "design/Tween.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace zered {

SpringReveal::SpringReveal(QWidget* content, int gapAbove, bool shown, QWidget* parent)
    : QWidget(parent)
    , content_(content)
    , gap_(gapAbove)
    , shown_(shown)
    , presence_(shown ? 1 : 0)
{
    content_->setParent(this);
    content_->setVisible(shown);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool SpringReveal::isMoving() const
{
    return move_ && move_->isRunning();
}

void SpringReveal::setShown(bool shown, std::function<void()> doneHiding)
{
    if (shown == shown_) {
        if (!shown && doneHiding) {
            if (isMoving())
                doneHiding_ = std::move(doneHiding);
            else
                doneHiding();
        }
        return;
    }
    shown_ = shown;
    doneHiding_ = shown ? nullptr : std::move(doneHiding);
    const std::optional<Spring> spring = Motion::currentAnimation();
    if (!spring || !Motion::isEnabled() || !isVisible()) {
        if (move_)
            move_->setNow(move_->value());
        settle();
        return;
    }
    if (overlay_ && content_->parentWidget() != overlay_)
        content_->setParent(overlay_);
    place();
    content_->show();
    content_->raise();
    if (!effect_) {
        // A field or a link that holds still while it fades: drawn once for the whole fade.
        effect_ = new PictureFade(content_);
        effect_->setOpacity(std::max(presence_, 0.0));
        content_->setGraphicsEffect(effect_);
    }
    startMoving(*spring, shown ? 1.0 : 0.0, shown ? fullHeight(width()) : 0.0);
}

void SpringReveal::refit()
{
    if (!shown_)
        return;
    const int target = fullHeight(width());
    const std::optional<Spring> spring = Motion::currentAnimation();
    if (!spring || !Motion::isEnabled() || !isVisible()) {
        // A move under way goes on to the new height.
        heightTo_ = target;
        if (!isMoving())
            height_ = target;
        place();
        updateGeometry();
        return;
    }
    place();
    startMoving(*spring, 1.0, target);
}

void SpringReveal::startMoving(Spring spring, double presenceTo, double heightTo)
{
    presenceFrom_ = presence_;
    presenceTo_ = presenceTo;
    // From what shows now: the height of the last frame, whether it was moving or at rest.
    heightFrom_ = height_;
    heightTo_ = heightTo;
    if (move_) {
        // Nothing of the stopped move is reported against the new ends.
        const QSignalBlocker quiet(move_);
        move_->setNow(0);
    }
    if (presenceFrom_ == presenceTo_ && std::abs(heightFrom_ - heightTo_) < 0.5) {
        settle();
        return;
    }
    if (!move_) {
        // Made on the first move: a list of many rows holds one only for each row that moved.
        move_ = new Tween(0, this);
        connect(move_, &Tween::changed, this, &SpringReveal::setProgress);
        connect(move_, &Tween::finished, this, &SpringReveal::settle);
    }
    move_->animateTo(1, Curve::springy(spring));
}

int SpringReveal::contentHeight(int width) const
{
    return content_->hasHeightForWidth() ? content_->heightForWidth(width)
                                         : content_->sizeHint().height();
}

int SpringReveal::fullHeight(int width) const
{
    return gap_ + contentHeight(width);
}

int SpringReveal::shownHeight(int width) const
{
    if (isMoving())
        return std::max(0, int(std::lround(height_)));
    return shown_ ? fullHeight(width) : 0;
}

QSize SpringReveal::sizeHint() const
{
    const int hinted = content_->sizeHint().width();
    return {hinted, shownHeight(width() > 0 ? width() : hinted)};
}

bool SpringReveal::hasHeightForWidth() const
{
    // Gone and still, it takes no room whatever the width, and the layouts around share out
    // their room as they would without it.
    return content_->hasHeightForWidth() && (shown_ || isMoving());
}

int SpringReveal::heightForWidth(int width) const
{
    return shownHeight(width);
}

void SpringReveal::resizeEvent(QResizeEvent*)
{
    place();
    // At rest the room the layout gave is what shows: a move starts from there.
    if (!isMoving())
        height_ = height();
}

void SpringReveal::place()
{
    const QRect at(0, gap_, width(), contentHeight(width()));
    content_->setGeometry(content_->parentWidget() == this
                              ? at
                              : at.translated(mapTo(content_->parentWidget(), QPoint())));
}

void SpringReveal::setProgress(qreal progress)
{
    presence_ = presenceFrom_ + (presenceTo_ - presenceFrom_) * progress;
    height_ = heightFrom_ + (heightTo_ - heightFrom_) * progress;
    // Arrived at full strength it is drawn directly: an effect held at exactly 1 while the
    // spring overshoots can let what lies under it show through.
    if (effect_ && shown_ && presence_ >= 1.0) {
        content_->setGraphicsEffect(nullptr);
        effect_ = nullptr;
    } else if (effect_) {
        effect_->setOpacity(std::max(presence_, 0.0));
    }
    updateGeometry();
    layOutAround();
}

void SpringReveal::layOutAround()
{
    // Each frame's height reaches the layouts around at once, from the nearest up: waiting for
    // their requests would have a frame drawn with some of them laid out anew (the pieces beside
    // this one squeezed into the room of the last frame) and others not. Up to a widget that
    // lays out its children by itself (a scroll area's viewport).
    for (QWidget* w = parentWidget(); w && w->layout(); w = w->parentWidget()) {
        w->layout()->activate();
        if (w->isWindow())
            break;
    }
}

void SpringReveal::settle()
{
    if (effect_) {
        content_->setGraphicsEffect(nullptr);
        effect_ = nullptr;
    }
    if (content_->parentWidget() != this)
        content_->setParent(this);
    place();
    content_->setVisible(shown_);
    presence_ = shown_ ? 1 : 0;
    height_ = shown_ ? fullHeight(width()) : 0;
    updateGeometry();
    if (!shown_ && doneHiding_) {
        const std::function<void()> done = std::move(doneHiding_);
        doneHiding_ = nullptr;
        done();
    }
}

} // namespace zered
