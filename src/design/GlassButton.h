#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QSize>
#include <QString>

namespace zered {

class Tween;

// A round or capsule-shaped glass button with a symbol (the bar's mic, keyboard and reset
// buttons). It reports pointer entry and exit so its owner can show a tooltip.
class GlassButton : public QAbstractButton
{
    Q_OBJECT
public:
    GlassButton(const QString& symbol, QSize size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    void setSymbolStyle(qreal pointSize, const QColor& color);
    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }
    // Rotation of the symbol about its centre, in degrees.
    void setSymbolRotation(qreal degrees);
    qreal symbolRotation() const { return rotation_; }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

Q_SIGNALS:
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Inside an animated transaction a new tint or symbol colour blends in with its spring.
    void blendFromCurrent();
    qreal blendProgress() const;
    QColor shownTint() const;

    QString symbol_;
    QSize size_;
    qreal symbolSize_ = 20;
    QColor symbolColor_ = Qt::white;
    QColor tint_;
    qreal rotation_ = 0;
    QColor fromTint_;
    QColor fromSymbolColor_;
    Tween* blend_ = nullptr;
};

} // namespace zered
