// The yardstick of StartToIdleBench: the least a Qt Widgets program does to show a window. It
// reports, like the bench's Zered child, when its event loop first went idle after the first
// paint, and its resident memory then and once settled, with the same steps on main's clock.
#include "StartProbe.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

int main(int argc, char** argv)
{
    startprobe::sinceMain().start();
    QApplication app(argc, argv);
    startprobe::step("application");
    QLabel label(QStringLiteral("Hello, world"));
    label.resize(1100, 720);
    label.show();
    startprobe::step("launched");
    startprobe::reportFirstPaintBegins();
    startprobe::FirstPaint idle([] { startprobe::step("idle"); });
    startprobe::reportIdleAndSettled();
    return app.exec();
}
