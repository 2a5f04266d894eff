#pragma once

// An X server of one test's own, made before the test's QApplication connects to it: the tests
// that need a window manager or a change of screen size must not bring either upon the X server
// the other end-to-end tests share.

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e {

class PrivateDesktop
{
public:
    struct Options
    {
        QSize screen{1600, 1000};
        // Xephyr on a hidden Xvfb, whose screen takes new sizes from `xrandr -s` (Xvfb's own
        // RandR keeps its one size).
        bool resizable = false;
        // "openbox", "xfwm4"...; empty: none.
        QString windowManager;
    };

    PrivateDesktop() = default;
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;
    ~PrivateDesktop()
    {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            kill(*it, SIGTERM);
            waitpid(*it, nullptr, 0);
        }
    }

    // Starts it all and points DISPLAY at it; false with the reason in error() otherwise.
    bool start(const Options& options)
    {
        const QString size =
            QStringLiteral("%1x%2").arg(options.screen.width()).arg(options.screen.height());
        QByteArray host;
        if (!startServer({"Xvfb", "-screen", "0", (size + QStringLiteral("x24")).toLatin1(),
                          "-nolisten", "tcp"},
                         {}, host))
            return false;
        display_ = host;
        if (options.resizable &&
            !startServer({"Xephyr", "-screen", size.toLatin1(), "-nolisten", "tcp"}, host,
                         display_))
            return false;
        if (!options.windowManager.isEmpty()) {
            std::vector<QByteArray> command{options.windowManager.toLatin1()};
            // Compositing would put a second picture between the test and what it looks at.
            if (options.windowManager == QLatin1String("xfwm4"))
                command.push_back("--compositor=off");
            windowManager_ = spawn(command, display_, -1);
            if (windowManager_ <= 0)
                return fail(QStringLiteral("%1 could not be started").arg(options.windowManager));
            if (!waitForWindowManager())
                return fail(QStringLiteral("%1 did not start managing the display")
                                .arg(options.windowManager));
        }
        setenv("DISPLAY", display_.constData(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }

    QString error() const { return error_; }
    QByteArray display() const { return display_; }
    // The window manager's process, 0 when none runs.
    pid_t windowManager() const { return windowManager_ > 0 ? windowManager_ : 0; }

private:
    bool fail(const QString& error)
    {
        error_ = error;
        return false;
    }

    // A child that dies with this process, even when the test crashes.
    pid_t spawn(const std::vector<QByteArray>& command, const QByteArray& display, int keepFd)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (!display.isEmpty())
                setenv("DISPLAY", display.constData(), 1);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            std::vector<char*> argv;
            for (const QByteArray& arg : command)
                argv.push_back(const_cast<char*>(arg.constData()));
            argv.push_back(nullptr);
            if (keepFd >= 0)
                fcntl(keepFd, F_SETFD, 0);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (pid > 0)
            children_.push_back(pid);
        return pid;
    }

    // An X server that picks a free display itself and writes its number once it takes clients.
    bool startServer(std::vector<QByteArray> command, const QByteArray& host, QByteArray& display)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return fail(QStringLiteral("no pipe"));
        command.insert(command.begin() + 1, {"-displayfd", QByteArray::number(fds[1])});
        const pid_t pid = spawn(command, host, fds[1]);
        close(fds[1]);
        QByteArray number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid <= 0 || number.isEmpty())
            return fail(QStringLiteral("%1 did not start").arg(QString::fromLatin1(command[0])));
        display = ':' + number;
        return true;
    }

    bool waitForWindowManager()
    {
        Display* dpy = XOpenDisplay(display_.constData());
        if (!dpy)
            return false;
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        QElapsedTimer clock;
        clock.start();
        bool ready = false;
        while (!ready && clock.elapsed() < 15000) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW,
                                   &type, &format, &count, &after, &data) == Success &&
                data) {
                ready = count == 1;
                XFree(data);
            }
            if (!ready)
                usleep(50 * 1000);
        }
        XCloseDisplay(dpy);
        // Settled: the desktops it offers are published after the check window.
        usleep(300 * 1000);
        return ready;
    }

    std::vector<pid_t> children_;
    QByteArray display_;
    QString error_;
    pid_t windowManager_ = 0;
};

// Why the test's own desktop could not be made; empty when it was.
inline QString& privateDesktopError()
{
    static QString error;
    return error;
}

// The test's own desktop's window manager (to freeze it, as a busy one is), 0 when none runs.
inline pid_t& privateWindowManager()
{
    static pid_t pid = 0;
    return pid;
}

// The test's main(): its QApplication on a desktop of its own. Without one it runs on no display,
// and its initTestCase skips, saying why.
template <typename Test>
int runOnPrivateDesktop(int argc, char* argv[], const PrivateDesktop::Options& options)
{
    PrivateDesktop desktop;
    if (!desktop.start(options)) {
        privateDesktopError() = desktop.error();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    privateWindowManager() = desktop.windowManager();
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace e2e
