#pragma once

#include "design/Shadow.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace zered {

class Tween;

// One figure of the dashboard: symbol, value and label on a white card. With an action it
// follows the pointer (accent border and shadow, 1 % larger, black arrow) and a click runs it,
// as Space does once Tab has reached the card.
class ZeredStatCard : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    ZeredStatCard(const QString& label, const QString& value, const QString& icon,
                  const QColor& accentColor, std::function<void()> onTap,
                  QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    QString label() const;
    QString value() const;
    bool isHovered() const { return hovered_; }
    // 0 at rest, 1 fully hovered (the spring may overshoot a little).
    qreal hoverProgress() const;

    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool hovered);
    void nameAfterFigure();

    QColor accent_;
    std::function<void()> onTap_;
    QLabel* value_;
    QLabel* label_;
    bool hovered_ = false;
    bool pressed_ = false;
    Tween* hover_;
};

} // namespace zered
