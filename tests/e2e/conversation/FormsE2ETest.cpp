#include "conversation/InteractiveResponseView.h"
#include "conversation/MultiChoiceElementView.h"
#include "conversation/RichMessageView.h"
#include "conversation/SingleChoiceElementView.h"
#include "conversation/SliderElementView.h"
#include "conversation/TextElementView.h"
#include "conversation/ToggleElementView.h"
#include "support/RecordPrinters.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

using namespace zered;

namespace {

const QString note = QStringLiteral("# Launch checklist\n"
                                    "Everything for **Friday**, in *this* order.\n"
                                    "## Before\n"
                                    "- [ ] Write the release notes\n"
                                    "- [x] Freeze the [x] branch\n"
                                    "- Ask design for the banner\n"
                                    "1. Build\n"
                                    "2. Smoke test on **both** machines\n"
                                    "---\n"
                                    "### After\n"
                                    "- [ ] Tell the team");

QList<InteractiveElement> questions()
{
    InteractiveElement toggle{"notify",
                              InteractiveElementType::Toggle,
                              "Send a reminder to everyone the day before the launch?",
                              {},
                              {},
                              {},
                              {},
                              {}};
    InteractiveElement slider{"budget", InteractiveElementType::Slider, "Budget", {}, 0, 5000, 500,
                              "€"};
    InteractiveElement single{
        "cadence",
        InteractiveElementType::SingleChoice,
        "How often?",
        QStringList{"Daily", "Weekly", "Every other week", "Monthly", "Quarterly", "Never"},
        {},
        {},
        {},
        {}};
    InteractiveElement multi{"channels", InteractiveElementType::MultiChoice,
                             "Where?",   QStringList{"Email", "Slack", "Phone"},
                             {},         {},
                             {},         {}};
    InteractiveElement text{"notes", InteractiveElementType::Text, "Anything else?", {}, {}, {}, {},
                            {}};
    return {toggle, slider, single, multi, text};
}

void xdotool(const QStringList& args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

QPoint centre(const QWidget* w)
{
    return w->mapToGlobal(w->rect().center());
}

// The widgets that mouse releases reached, in order. A release is handled within the dispatch
// that delivers it, so once one shows here, what the click does has been done.
class ReleaseLog : public QObject
{
public:
    ReleaseLog() { qApp->installEventFilter(this); }
    ~ReleaseLog() override { qApp->removeEventFilter(this); }

    qsizetype count() const { return receivers_.size(); }

    // Whether a release after the first `since` reached `w` or a widget inside it.
    bool reached(const QWidget* w, qsizetype since) const
    {
        for (qsizetype i = since; i < receivers_.size(); ++i)
            if (const QWidget* r = receivers_.at(i); r && (r == w || w->isAncestorOf(r)))
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType())
            receivers_.append(static_cast<QWidget*>(watched));
        return false;
    }

private:
    QList<QPointer<QWidget>> receivers_;
};

ReleaseLog* releases = nullptr;

// Clicks the middle of `w` through the X server and waits until the release has reached it
// (locked widgets get their clicks too, and ignore them).
[[nodiscard]] bool click(const QWidget* w)
{
    // The last click may have resized something (a chip's weight changes its width): aim at
    // where the widget is now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint p = centre(w);
    // --sync waits for the pointer to move: it would wait long for a move to where it is.
    if (QCursor::pos() != p)
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    const qsizetype before = releases->count();
    xdotool({"click", "1"});
    if (QTest::qWaitFor([&] { return releases->reached(w, before); }, 5000))
        return true;
    qWarning() << "the click on" << w << "at" << p << "did not reach it";
    return false;
}

// Where the slider's knob is drawn, as its style lays it out.
QPoint knobCentre(const QSlider* track)
{
    QStyleOptionSlider option;
    option.initFrom(track);
    option.orientation = track->orientation();
    option.minimum = track->minimum();
    option.maximum = track->maximum();
    option.sliderPosition = track->sliderPosition();
    option.sliderValue = track->value();
    option.upsideDown =
        track->invertedAppearance() != (track->layoutDirection() == Qt::RightToLeft);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QRect knob =
        track->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, track);
    return track->mapToGlobal(knob.center());
}

// Shots of the screen for a person to look at, when E2E_SHOTS_DIR names a folder.
void shot(const QString& name)
{
    const QString dir = qEnvironmentVariable("E2E_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(400); // let the eased changes settle
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(name + ".png"));
}

} // namespace

class FormsE2ETest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under scripts/with-desktop)");
        releases = new ReleaseLog;
    }

    void cleanup()
    {
        delete releases;
        releases = nullptr;
    }

    void noteAndFormAnsweredThroughTheXServer()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Forms check"));
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
        auto* columns = new QHBoxLayout(&window);
        columns->setContentsMargins(24, 24, 24, 24);
        columns->setSpacing(40);

        QStringList stored;
        RichMessageView* noteView = nullptr;
        noteView = new RichMessageView(note, QUuid::createUuid(), [&](const QString& text) {
            stored.append(text);
            noteView->setContent(text);
        });
        noteView->setFixedWidth(420);
        columns->addWidget(noteView, 0, Qt::AlignTop);

        QList<QString> sent;
        const QList<InteractiveElement> elements = questions();
        auto* form = new InteractiveResponseView(
            elements, QUuid::createUuid(), std::nullopt, false,
            [&](const QUuid&, const InteractiveResponse& r, const QList<InteractiveElement>& e) {
                const QString text = r.formattedText(e);
                if (!text.isEmpty())
                    sent.append(text);
                return !text.isEmpty();
            },
            std::nullopt, {});
        form->setFixedWidth(460);
        columns->addWidget(form, 0, Qt::AlignTop);

        // A window sizes itself by its children's one-line hints; the wrapped texts and chips
        // need more height than that.
        window.setGeometry(0, 0, 1000, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The typing below goes where the X server's keyboard focus is.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        shot(QStringLiteral("forms-open"));

        // The note: tick the first box, untick the second (its "[x]" in the text stays), untick
        // the first again.
        QList<QAbstractButton*> boxes = noteView->checkboxes();
        QCOMPARE(boxes.size(), 3);
        QVERIFY(click(boxes.at(0)));
        QVERIFY(click(noteView->checkboxes().at(1)));
        QCOMPARE(stored.size(), 2);
        QVERIFY(stored.last().contains(
            "\n- [x] Write the release notes\n- [ ] Freeze the [x] branch\n"));
        shot(QStringLiteral("note-ticked"));
        QVERIFY(click(noteView->checkboxes().at(0)));
        QVERIFY(stored.last().contains(
            "\n- [ ] Write the release notes\n- [ ] Freeze the [x] branch\n"));
        QList<bool> ticks;
        for (QAbstractButton* box : noteView->checkboxes())
            ticks.append(box->isChecked());
        QCOMPARE(ticks, (QList<bool>{false, false, false}));

        // The form: switch, slider, chips, rows and typing.
        auto* toggle = qobject_cast<ToggleElementView*>(form->elementViews().at(0));
        auto* slider = qobject_cast<SliderElementView*>(form->elementViews().at(1));
        auto* single = qobject_cast<SingleChoiceElementView*>(form->elementViews().at(2));
        auto* multi = qobject_cast<MultiChoiceElementView*>(form->elementViews().at(3));
        auto* text = qobject_cast<TextElementView*>(form->elementViews().at(4));
        QCOMPARE(slider->valueText(), QStringLiteral("2.5k €"));
        QVERIFY(single->chips().last()->y() > single->chips().first()->y()); // the chips wrap

        QVERIFY(click(toggle->control()));
        QVERIFY(click(single->chips().at(0)));
        QVERIFY(click(single->chips().at(1)));
        QVERIFY(click(multi->rows().at(2)));
        QVERIFY(click(multi->rows().at(0)));
        QVERIFY(click(multi->rows().at(1)));
        QVERIFY(click(multi->rows().at(1)));
        // Drag the knob to the far end of the track.
        QSlider* track = slider->slider();
        const QPoint knob = knobCentre(track);
        const QPoint end = track->mapToGlobal(QPoint(track->width() - 2, track->height() / 2));
        xdotool({"mousemove", "--sync", QString::number(knob.x()), QString::number(knob.y()),
                 "mousedown", "1"});
        QTRY_VERIFY(track->isSliderDown());
        // Not --sync: it can wait a long time for a pointer held by the slider's grab.
        xdotool({"mousemove", QString::number(end.x()), QString::number(end.y())});
        QTRY_COMPARE(track->value(), track->maximum());
        xdotool({"mouseup", "1"});
        QTRY_VERIFY(!track->isSliderDown());
        QVERIFY(click(text->field()));
        QTRY_VERIFY(text->field()->hasFocus());
        xdotool({"type", "--delay", "20", "Ship it"});
        QTRY_COMPARE(text->field()->text(), QStringLiteral("Ship it"));

        const InteractiveResponse answers = form->responses();
        QCOMPARE(answers.toggleValues, (QMap<QString, bool>{{"notify", true}}));
        QCOMPARE(answers.sliderValues, (QMap<QString, double>{{"budget", 5000}}));
        QCOMPARE(answers.singleChoiceValues, (QMap<QString, QString>{{"cadence", "Weekly"}}));
        QCOMPARE(answers.multiChoiceValues,
                 (QMap<QString, QStringList>{{"channels", {"Phone", "Email"}}}));
        QCOMPARE(answers.textValues, (QMap<QString, QString>{{"notes", "Ship it"}}));
        QCOMPARE(slider->valueText(), QStringLiteral("5k €"));
        shot(QStringLiteral("forms-answered"));

        QVERIFY(click(form->submitButton()));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first(),
                 QStringLiteral("- Send a reminder to everyone the day before the launch?: Yes\n"
                                "- Budget: 5000 €\n- How often?: Weekly\n"
                                "- Where?: Phone, Email\n- Anything else?: Ship it"));
        QVERIFY(form->isLocked());
        QTRY_VERIFY(form->sentNote()->isVisible());
        // Locked: nothing more reaches the answers.
        QVERIFY(click(single->chips().at(3)));
        QVERIFY(click(multi->rows().at(1)));
        QVERIFY(click(toggle->control()));
        QCOMPARE(form->responses(), answers);
        shot(QStringLiteral("forms-locked"));
    }
};

QTEST_MAIN(FormsE2ETest)
#include "FormsE2ETest.moc"
