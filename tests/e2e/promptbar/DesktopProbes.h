#pragma once

// What the end-to-end tests on a desktop of their own ask the X server and its window manager
// about our windows, through the command-line tools a user would reach for.

#include <QPalette>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace e2e {

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString windowId(const QWidget& window)
{
    return QString::number(window.winId());
}

// As the X server says, not as the toolkit believes.
inline bool viewable(const QWidget& window)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)})
        .contains(QLatin1String("Map State: IsViewable"));
}

inline bool windowManagerSupports(const char* state)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")})
        .contains(QLatin1String(state));
}

// What the window manager keeps of the panel's hints; empty when all are there.
inline QString missingHints(const QWidget& panel)
{
    const QString props = run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), windowId(panel),
                               QStringLiteral("_NET_WM_DESKTOP"), QStringLiteral("_NET_WM_STATE")});
    QStringList missing;
    if (!props.contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295")))
        missing << QStringLiteral("on every desktop");
    QStringList states{QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"),
                       QStringLiteral("_NET_WM_STATE_SKIP_PAGER"),
                       QStringLiteral("_NET_WM_STATE_ABOVE")};
    // Some managers (openbox) say "every desktop" by the desktop number alone.
    if (windowManagerSupports("_NET_WM_STATE_STICKY"))
        states << QStringLiteral("_NET_WM_STATE_STICKY");
    for (const QString& state : std::as_const(states))
        if (!props.contains(state))
            missing << state;
    return missing.isEmpty() ? QString() : missing.join(QLatin1String(", ")) + u'\n' + props;
}

// A stand-in for the bar's content: a painted block of the bar's size.
inline QWidget* paintedContent()
{
    auto* content = new QWidget;
    content->setFixedSize(220, 60);
    content->setAutoFillBackground(true);
    content->setPalette(QPalette(QColor(0x56, 0x7E, 0xFC)));
    return content;
}

} // namespace e2e
