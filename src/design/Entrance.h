#pragma once

#include "design/Tween.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace zered {

// An entrance: the widget starts transparent, moved down by `rise` and scaled by `scale`, and
// reaches its place with the curve when run() is called. The effect goes when it has arrived
// (a widget at rest is drawn directly) unless it also carries a shadow.
class Entrance : public QObject
{
    Q_OBJECT
public:
    Entrance(QWidget* target, qreal rise, qreal fromOpacity = 0, qreal fromScale = 1);
    void run(const Curve& curve);
    // Shows a widget that enters (fading in while it rises by `rise`) or hides one after it has
    // faded out, with the curve; without a curve the change applies at once.
    static void setShown(QWidget* widget, bool shown, qreal rise, std::optional<Curve> curve);
    bool hasRun() const { return ran_; }
    bool isRunning() const { return tween_->isRunning(); }

Q_SIGNALS:
    void arrived();

private:
    void apply(qreal progress);

    QPointer<QWidget> target_;
    qreal rise_;
    qreal fromOpacity_;
    qreal fromScale_;
    Tween* tween_;
    bool ran_ = false;
};

} // namespace zered
