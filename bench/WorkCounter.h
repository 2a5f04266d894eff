#pragma once

#include <QEvent>
#include <QMap>
#include <QObject>
#include <QString>

// Paints, frames and layout passes, by the receiver's class and name: installed on the
// application, it shows what works while nothing should.
class WorkCounter : public QObject
{
public:
    QMap<QString, int> work;
    int total = 0;

    void clear()
    {
        work.clear();
        total = 0;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const char* kind = event->type() == QEvent::Paint           ? "paint"
                           : event->type() == QEvent::UpdateRequest ? "frame"
                           : event->type() == QEvent::LayoutRequest ? "layout"
                                                                    : nullptr;
        if (kind) {
            QString name = QString::fromLatin1(receiver->metaObject()->className());
            if (!receiver->objectName().isEmpty())
                name += QLatin1Char('#') + receiver->objectName();
            ++work[QStringLiteral("%1 on %2").arg(QLatin1String(kind), name)];
            ++total;
        }
        return false;
    }
};
