#include "promptbar/OutsideWindowTracker.h"
#include "platform/x11/ActiveWindow.h"

#include <QtTest>

using namespace zered;

namespace {
// The window in front, as the test moves the user between windows.
class ScriptedActiveWindow final : public ActiveWindow
{
public:
    quint64 current() override { return current_; }
    void activate(quint64 window) override { current_ = window; }
    bool isOpen(quint64) override { return true; }
    void watch(std::function<void()> changed) override { changed_ = std::move(changed); }

    void userTurnsTo(quint64 window)
    {
        current_ = window;
        if (changed_)
            changed_();
    }

private:
    quint64 current_ = 0;
    std::function<void()> changed_;
};

constexpr quint64 kTerminal = 0x100, kEditor = 0x200, kZered = 0x300;
} // namespace

class OutsideWindowTrackerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void userHasMovedOn_data()
    {
        QTest::addColumn<quint64>("startedFrom");
        QTest::addColumn<QList<quint64>>("thenIn"); // the windows the user was in, in order
        QTest::addColumn<bool>("movedOn");
        QTest::newRow("still where Zered was started") << kTerminal << QList<quint64>{} << false;
        QTest::newRow("in Zered's window") << kTerminal << QList<quint64>{kZered} << false;
        QTest::newRow("nothing active") << kTerminal << QList<quint64>{kZered, 0} << false;
        QTest::newRow("another application") << kTerminal << QList<quint64>{kEditor} << true;
        QTest::newRow("back where Zered was started, after Zered's window")
            << kTerminal << QList<quint64>{kZered, kTerminal} << true;
        QTest::newRow("on to an editor, then back in Zered")
            << kTerminal << QList<quint64>{kEditor, kZered} << false;
        QTest::newRow("started with Zered in front, then an editor")
            << kZered << QList<quint64>{kEditor} << true;
    }

    void userHasMovedOn()
    {
        QFETCH(quint64, startedFrom);
        QFETCH(QList<quint64>, thenIn);
        QFETCH(bool, movedOn);
        ScriptedActiveWindow active;
        active.activate(startedFrom);
        OutsideWindowTracker tracker(active, [](quint64 w) { return w == kZered; });
        for (const quint64 window : thenIn)
            active.userTurnsTo(window);
        QCOMPARE(tracker.userHasMovedOn(), movedOn);
    }
};

QTEST_MAIN(OutsideWindowTrackerTest)
#include "OutsideWindowTrackerTest.moc"
