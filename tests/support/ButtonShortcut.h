#pragma once

// Whether a keyboard mnemonic taken from a button's text ("R&D" gives Alt+D) reaches the button:
// user text must never make one. Header only.
#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace zered::testsupport {

// Shows the button's window, makes it the active one and presses Alt+`key` in it.
inline bool altPresses(QAbstractButton* button, Qt::Key key)
{
    QWidget* window = button->window();
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        qFatal("altPresses: the window did not become active");
    // A shortcut presses the button at once and clicks it a moment later.
    QSignalSpy pressed(button, &QAbstractButton::pressed);
    QTest::keyClick(window, key, Qt::AltModifier);
    return !pressed.isEmpty();
}

} // namespace zered::testsupport
