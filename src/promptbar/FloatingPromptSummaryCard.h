#pragma once

#include "design/HeightFitting.h"
#include "design/Shadow.h"
#include "design/Tween.h"

#include "design/Motion.h"
#include "model/PromptSummary.h"

#include <QElapsedTimer>

#include <QTimer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zered {

class FittedScroll;

// Milliseconds on a monotonic scale. The summary card reads time only through this, so a test
// can move time by hand.
class CountdownClock
{
public:
    virtual ~CountdownClock() = default;
    virtual qint64 nowMs() const = 0;
    // The process's monotonic clock.
    static CountdownClock& steady();
};

// The short-lived card that tells the user what the workflow understood, what it put into the
// prompt, its assumptions and the documents it used. It dismisses itself after 5 s; a bar along
// its top shows the time left, and the countdown pauses while the pointer is over the card. When
// the screen has no room for all of it (many documents), its sections scroll under the bar.
class FloatingPromptSummaryCard : public QWidget, public ShadowCaster, public HeightFitting
{
    Q_OBJECT
public:
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;
    static constexpr double totalDuration = 5.0; // seconds

    FloatingPromptSummaryCard(const PromptSummary& summary, std::function<void()> onDismiss,
                              CountdownClock& clock = CountdownClock::steady(),
                              QWidget* parent = nullptr);

    // Shortens a summary line to its first sentence, without list markers, at most 48
    // characters plus "…".
    static QString conciseItemText(const QString& item);

    // 0 to 1: how much of the countdown has run, as the progress bar shows it.
    double visualProgress() const;
    bool isHovering() const { return isHovering_; }
    // How far the hover look has come (0 at rest, 1 hovered), and the progress bar's height.
    double hoverAmount() const { return hover_.value(); }
    double barHeight() const { return bar_.value(); }
    bool isDismissPending() const { return running_; }
    QWidget* body() const { return body_; }
    // The sections' scroll area, under the progress bar.
    FittedScroll* sectionsArea() const { return sectionsArea_; }

    int naturalHeight() const override;
    int leastHeight() const override;
    void setHeightLimit(int height) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSections(QVBoxLayout* layout);
    void startRun(double remainingSeconds, double startProgress);
    void pauseRun();
    void handleHover(bool inside);
    void tick();
    void dismiss();
    void paintBody(QWidget* body);
    void animateHover();

    PromptSummary summary_;
    std::function<void()> onDismiss_;
    CountdownClock& clock_;

    QWidget* body_ = nullptr;
    FittedScroll* sectionsArea_ = nullptr;
    double progressAtRunStart_ = 0;
    qint64 runStartMs_ = 0;
    double runDuration_ = totalDuration;
    bool running_ = false;   // a dismissal is pending
    bool started_ = false;   // the card has appeared
    bool dismissed_ = false; // onDismiss has been called
    bool isHovering_ = false;
    QTimer dismissTimer_;
    QTimer frameTimer_;
    // The hover look (border, fill gradient, scale) follows a spring; the bar's height eases.
    Tween hover_{0};
    Tween bar_{4};
};

} // namespace zered
