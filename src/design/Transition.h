#pragma once

#include "design/Motion.h"
#include "design/Shadow.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointF>

#include <functional>
#include <optional>

class QImage;
class QWidget;

namespace zered {

// Paints a widget and its children with an opacity, a translation and a scale about an anchor
// point (fractions of the widget's size). Used only while a transition runs: a widget at rest
// carries no effect, so it is drawn directly.
class TransitionEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit TransitionEffect(QObject* parent = nullptr);

    void setState(qreal opacity, QPointF offset, qreal scale);
    void setAnchor(QPointF anchor);
    qreal opacity() const { return opacity_; }
    QPointF offset() const { return offset_; }
    qreal scale() const { return scale_; }
    QRectF boundingRectFor(const QRectF& rect) const override;
    // Where the widget's own rectangle `source` is drawn now.
    QTransform transformFor(const QRectF& source) const;

    // A leaving widget is drawn as it was when it started to leave: what changes in it
    // afterwards (a reset emptying the text and the chips) is not seen fading out. The shadows
    // of its pieces, which a ShadowHost paints, are kept with the picture (widget coordinates).
    using Shadows = QList<QPair<QPainterPath, Shadow>>;
    void freeze(const QPixmap& picture, const Shadows& shadows);
    void thaw();
    bool isFrozen() const { return !frozen_.isNull(); }
    const Shadows& frozenShadows() const { return frozenShadows_; }

    // How many times the widget has been drawn into a picture for its transition.
    int picturesTaken() const { return picturesTaken_; }

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    QPixmap frozen_;
    Shadows frozenShadows_;
    QPixmap picture_;
    QPoint pictureOrigin_;
    int picturesTaken_ = 0;

    qreal opacity_ = 1;
    QPointF offset_;
    qreal scale_ = 1;
    QPointF anchor_{0.5, 0.5};
};

// How a widget enters or leaves: from or to an opacity, a displacement and a scale.
struct TransitionStyle
{
    // Fade to or from nothing.
    bool fade = true;
    // Move in from (or out to) the bottom edge: displaced by the widget's own height.
    bool moveFromBottom = false;
    // Scale at the start of an insertion (or the end of a removal), about the anchor.
    qreal scale = 1.0;
    QPointF anchor{0.5, 0.5};

    static TransitionStyle fadeOnly() { return {}; }
    static TransitionStyle moveAndFade() { return {true, true, 1.0, {0.5, 0.5}}; }
    static TransitionStyle scaleAndFade(qreal scale, QPointF anchor = {0.5, 0.5})
    {
        return {true, false, scale, anchor};
    }
};

// Insertion and removal of a widget, carried by a spring. The widget is shown at once (so the
// layout makes room for it) and painted from its starting look to rest; a removal paints it to
// its end look and hides it only then. A new call while one runs starts from what is painted
// now, so nothing jumps. At rest the widget is fully shown or hidden and no timer runs.
namespace Transition {

// Without a spring the change applies at once (and stops a transition under way).
void show(QWidget* widget, const TransitionStyle& style, std::optional<Spring> spring);
// `done` runs once the widget is hidden (at once when it already is).
void hide(QWidget* widget, const TransitionStyle& style, std::optional<Spring> spring,
          std::function<void()> done = {});
// Shows or hides with the transaction's spring (Motion::currentAnimation()), or at once.
void setShown(QWidget* widget, bool shown, const TransitionStyle& in, const TransitionStyle& out,
              std::function<void()> doneHiding = {});
// Whether a transition of this widget is under way.
bool isRunning(const QWidget* widget);
// Does now what the first frames of a transition would otherwise do against its clock: polishes
// and lays out the widget and draws it once where nobody sees it, which loads its fonts, images
// and shadows into their caches. Call it before the widget's transition starts (show() does).
void prepare(QWidget* widget);
// The same for one part of the widget (in its own coordinates): a large widget readied in parts,
// one a turn of the event loop, holds no turn for longer than a part takes. Drawn into `scratch`
// when it is large enough: memory readied on a worker, whose first touch (as fresh memory's is)
// then falls on no turn of the GUI thread.
void prepare(QWidget* widget, const QRect& part, QImage* scratch = nullptr);
// Sent to a widget on every frame of its transition, so that whatever is drawn for it elsewhere
// (its shadow) follows.
QEvent::Type frameEventType();
// Ends every transition inside `scope` at its end state now, and applies every change inside it
// at once until the event loop runs again: a change that must not be animated (a card or the
// thinking row coming or going) takes whatever else changed with it along.
void settleWithin(QWidget* scope);
// The spring a change of this widget moves with: none without a compositor (a fading piece would
// show dark), inside a settled scope, or when motion is off (Motion::setEnabled).
std::optional<Spring> springFor(const QWidget* widget, std::optional<Spring> spring);

} // namespace Transition

} // namespace zered
