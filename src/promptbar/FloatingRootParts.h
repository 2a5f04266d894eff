#pragma once

#include "design/PacedAnimation.h"

#include <QWidget>

class QLabel;
class QTimer;

namespace zered {

// A capsule of the platform's glass: tinted translucent fill with a thin light border.
class GlassCapsule : public QWidget
{
    Q_OBJECT
public:
    explicit GlassCapsule(QWidget* parent = nullptr);
    // Rounded rectangle instead of a capsule when > 0.
    void setCornerRadius(qreal radius)
    {
        cornerRadius_ = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal cornerRadius_ = 0;
};

// "Prompt copied — Ctrl+V to paste", the key in bold.
class CopiedToast : public GlassCapsule
{
    Q_OBJECT
public:
    explicit CopiedToast(QWidget* parent = nullptr);
    // The sentence shown, without its styling.
    QString text() const;
    // Picks the language again (the setting may have changed since the last toast).
    void refreshText();

private:
    QLabel* label_;
    QString words_;
};

// Three dots; the highlight walks 0, 1, 2, 0... every 0.38 s while the dots are shown.
class BouncingDotsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 380;
    static constexpr int kAnimationMs = 300;

    explicit BouncingDotsView(QWidget* parent = nullptr);
    int phase() const { return phase_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void tick();

    int phase_ = 0;
    int previousPhase_ = 0;
    QTimer* clock_;
    PacedAnimation progress_;
};

// "Zered is thinking…" with the bouncing dots.
class ThinkingRow : public GlassCapsule
{
    Q_OBJECT
public:
    explicit ThinkingRow(QWidget* parent = nullptr);
    QString text() const;
    BouncingDotsView* dots() const { return dots_; }
    void refreshText();

private:
    BouncingDotsView* dots_;
    QLabel* label_;
};

} // namespace zered
