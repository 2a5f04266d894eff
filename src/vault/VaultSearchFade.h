#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QWidget;

namespace zered {

class LeavingPicture;
class PacedAnimation;

// The Vault tab's changes that follow its search text (the clear button coming or going, the
// count, the grid, the content area switching) eased in and out over 0.2 s: a picture of what
// the content area showed fades out over what takes its place, and the clear button fades in or
// out. A change while one runs starts from what shows then. It runs on the paced clock, so work
// that waits for all motion to end waits for it too; at rest it leaves no picture, effect or
// timer behind.
class VaultSearchFade : public QObject
{
public:
    static constexpr int durationMs = 200;

    // The picture lies in `tab`, just under `under` (what floats over the page).
    VaultSearchFade(QWidget* tab, QWidget* under, QAbstractButton* clearButton);

    // Makes the change. In motion, `area` (tab coordinates; empty for none) fades from how it
    // looked before, and the clear button from how it shows to `clearShown`; otherwise both
    // apply at once.
    void run(const QRect& area, bool clearShown, const std::function<void()>& change);
    // Brings what runs to its end now: the page moved under the picture, or the tab goes.
    void finish();
    bool isRunning() const;

private:
    void apply(double eased);

    QWidget* tab_;
    QWidget* under_;
    QAbstractButton* clear_;
    PacedAnimation* animation_;
    QPointer<LeavingPicture> leaving_;
    QPointer<QGraphicsOpacityEffect> clearEffect_;
    double clearFrom_ = 0;
    double clearTo_ = 0;
};

} // namespace zered
