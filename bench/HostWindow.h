#pragma once

#include <QSize>
#include <QTest>
#include <QWidget>

// Shows `window` at `size` and draws it once: the window a page is shown in, on screen before
// the page arrives, as the main window is. The X server's making and first filling of a window
// are then not counted as the page's. False if it never came on screen.
inline bool showHostWindow(QWidget& window, QSize size)
{
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.repaint();
    return true;
}
