#pragma once

#include "design/Shadow.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;

namespace zered {

// The dark capsule that names a hovered bar button, with an optional shortcut badge after the
// text. It always takes its ideal size: long labels grow the capsule, never wrap.
class FloatingTooltip : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    FloatingTooltip(const QString& label, const std::optional<QString>& shortcut,
                    QWidget* parent = nullptr);
    void setContent(const QString& label, const std::optional<QString>& shortcut);
    QString label() const;
    std::optional<QString> shortcut() const;
    // The capsule: the whole widget (its shadow is painted by the host it floats over).
    QRectF capsuleRect() const;
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* label_;
    QLabel* badge_;
};

// The level meter of voice mode: 14 thin bars jumping to random heights about 11 times a
// second. A picture only; nothing is recorded. Its timer runs only while it is visible, and
// each appearance starts from fresh random levels.
class WaveformPillView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barCount = 14;
    static constexpr int tickMs = 90;

    explicit WaveformPillView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {100, 50}; }
    const QList<double>& levels() const { return bars_; }
    // Height in points of a bar at a level (0.1 to 1.0 gives 7.4 to 29).
    static double barHeight(double level) { return level * 24 + 5; }
    static QColor barColor(int index);
    bool isTicking() const { return ticker_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void reseed();
    void tick();

    QList<double> bars_;
    QList<double> previous_;
    QTimer ticker_;
    QTimer frame_;
    QElapsedTimer sinceTick_;
};

} // namespace zered
