#pragma once

#include "design/Motion.h"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace zered {

class Tween;

// A piece that grows into its place (height and opacity) under the current spring, or appears
// and goes at once outside an animation. Its gap above is part of it, so a hidden piece leaves
// no spacing behind. Content whose height follows its width (wrapped text, a flow of chips) gets
// the height its width asks for. While it moves, the piece is cut by the room it has so far, or,
// given an overlay, drawn whole over it at its place (fading). At rest no timer runs and the
// content carries no effect.
class SpringReveal : public QWidget
{
    Q_OBJECT
public:
    SpringReveal(QWidget* content, int gapAbove, bool shown, QWidget* parent);
    // Where the moving piece is drawn: an ancestor that holds the rows around it.
    void setOverlay(QWidget* overlay) { overlay_ = overlay; }

    QWidget* content() const { return content_; }
    bool isShown() const { return shown_; }
    // How much of the piece shows: 0 gone, 1 in full.
    qreal progress() const { return presence_; }
    bool isMoving() const;
    // `doneHiding` runs once the piece is gone (at once outside an animation).
    void setShown(bool shown, std::function<void()> doneHiding = {});
    // The content changed its height: a shown piece takes the new one with the current spring,
    // or at once outside an animation.
    void refit();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override { place(); }

private:
    int fullHeight(int width) const;
    int contentHeight(int width) const;
    // The room it takes at this width: its full height at rest, the spring's between two.
    int shownHeight(int width) const;
    void startMoving(Spring spring, double presenceTo, double heightTo);
    void place();
    void setProgress(qreal progress);
    void layOutAround();
    // At rest a piece carries no effect (it is drawn directly) and a hidden one takes no focus.
    void settle();

    QWidget* content_;
    int gap_;
    bool shown_;
    double presence_;
    double presenceFrom_ = 0;
    double presenceTo_ = 0;
    double heightFrom_ = 0;
    double heightTo_ = 0;
    double height_ = 0;
    Tween* move_ = nullptr; // the spring's fraction of the way, 0 to 1
    QGraphicsOpacityEffect* effect_ = nullptr;
    QWidget* overlay_ = nullptr;
    std::function<void()> doneHiding_;
};

} // namespace zered
