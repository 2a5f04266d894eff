// What the focus ring and the modal layer's focus trap cost while nothing happens, and what every
// event pays for their application-wide filter. Goal: no paint and no timer event at all over a
// quiet second with the ring up (a button focused from the keyboard, a layer shown), and the
// filter adding no more than a few tens of nanoseconds to an event.
//
//   build/bench/FocusRingBench

#include "design/ControlFeedback.h"
#include "design/FocusTrap.h"
#include "design/PillButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace zered;

namespace {

// Counts what reaches any object of the application while it runs.
class Tally : public QObject
{
public:
    Tally() { qApp->installEventFilter(this); }
    ~Tally() override { qApp->removeEventFilter(this); }
    int paints = 0;
    int timers = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        else if (event->type() == QEvent::Timer && watched != quiet_)
            ++timers;
        return false;
    }

public:
    QObject* quiet_ = nullptr;
};

PillButton* pill(const QString& text, QWidget* parent)
{
    auto* button = new PillButton(parent);
    button->setText(text);
    PillButton::Look look;
    look.fill = QColor(0x1C, 0x1C, 0x1E);
    look.textColor = Qt::white;
    button->setLook(look);
    return button;
}

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A window of three buttons, the second one ringed from the keyboard; with range(0) a layer
// holding focus is up over it as well.
void BM_QuietSecondWithRing(benchmark::State& state)
{
    QWidget window;
    window.resize(480, 320);
    auto* column = new QVBoxLayout(&window);
    auto* row = new QHBoxLayout;
    QList<QWidget*> buttons;
    for (const char* name : {"Cancel", "Add to Vault", "Save"}) {
        buttons.append(pill(QString::fromLatin1(name), &window));
        row->addWidget(buttons.last());
    }
    column->addLayout(row);
    QWidget* layer = nullptr;
    if (state.range(0)) {
        layer = new QWidget(&window);
        layer->setGeometry(40, 120, 300, 160);
        new FocusTrap(layer);
        pill(QStringLiteral("Close"), layer)->move(10, 10);
        pill(QStringLiteral("Done"), layer)->move(120, 10);
    }
    window.show();
    QApplication::setActiveWindow(&window);
    settle();
    QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(from, &tab);
    settle();
    if (!ControlFeedback::focusRingTarget()) {
        state.SkipWithError("no ring after Tab");
        return;
    }

    int paints = 0;
    int timers = 0;
    for (auto _ : state) {
        Tally tally;
        QEventLoop loop;
        QTimer quiet;
        quiet.setSingleShot(true);
        tally.quiet_ = &quiet;
        QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
        quiet.start(1000);
        loop.exec();
        paints += tally.paints;
        timers += tally.timers;
    }
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
    state.counters["timer events"] = benchmark::Counter(timers, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuietSecondWithRing)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// A pointer move delivered to a button: every event of the application passes the filter.
void BM_EventThroughFilter(benchmark::State& state)
{
    QWidget window;
    window.resize(200, 100);
    QAbstractButton* button = pill(QStringLiteral("Save"), &window);
    window.show();
    settle();
    const QPointF at(button->rect().center());
    for (auto _ : state) {
        QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(button, &move);
    }
}
BENCHMARK(BM_EventThroughFilter);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
