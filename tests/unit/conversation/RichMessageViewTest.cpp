#include "conversation/RichMessageView.h"
#include "design/Motion.h"
#include "design/StyledTextView.h"
#include "design/Transition.h"
#include "support/RecordPrinters.h"
#include "support/UserActions.h"

#include <QAbstractButton>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace zered;

namespace {
struct Owner
{
    bool stores = true;
    QStringList received;
    RichMessageView* view = nullptr;

    RichMessageView::ContentUpdate callback()
    {
        return [this](const QString& text) {
            received.append(text);
            if (stores)
                view->setContent(text);
        };
    }
};

// The ticks shown: a ticked line's text is struck through.
QList<bool> shown(const RichMessageView& view)
{
    QList<bool> ticks;
    for (QAbstractButton* box : view.checkboxes())
        ticks.append(box->findChild<StyledTextView*>()->strikeOut());
    return ticks;
}

// The ticks a screen reader hears.
QList<bool> heard(const RichMessageView& view)
{
    QList<bool> ticks;
    for (QAbstractButton* box : view.checkboxes())
        ticks.append(testsupport::heardChecked(box));
    return ticks;
}

// A click, or a screen reader's action on the row (testsupport::press).
void click(RichMessageView& view, int box, const QString& how = QStringLiteral("click"))
{
    QAbstractButton* row = view.checkboxes().at(box);
    // Anywhere on the row counts, the far end of its text included.
    testsupport::press(row, how, QPoint(row->width() - 3, row->height() / 2));
}
} // namespace

class RichMessageViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void showsTheTextAsWritten()
    {
        RichMessageView view("# **Head** <b>\nplain **bold** *it*\n- [ ] task\n---\n1. one",
                             QUuid());
        QStringList texts;
        for (StyledTextView* text : view.findChildren<StyledTextView*>())
            texts.append(text->text());
        // Headers keep their asterisks; inline runs lose theirs; nothing is read as markup.
        QCOMPARE(texts, (QStringList{"**Head** <b>", "plain bold it", "task", "one"}));
        QVERIFY(RichMessageView(" \n\n", QUuid()).findChildren<QWidget*>().isEmpty());
    }

    // A screen reader's Toggle or Press on a task line does what a click does: the box shows it,
    // and the owner stores it.
    void ownerThatStoresTheText_data() { testsupport::addWaysToPress(); }
    void ownerThatStoresTheText()
    {
        QFETCH(QString, how);
        Owner owner;
        RichMessageView view("- [ ] a\n- [ ] a", QUuid::createUuid(), owner.callback());
        owner.view = &view;
        view.show();
        click(view, 1, how);
        QCOMPARE(owner.received, QStringList{"- [ ] a\n- [x] a"});
        QCOMPARE(view.content(), QStringLiteral("- [ ] a\n- [x] a"));
        // Equal texts do not share a tick: each box is its own line.
        QCOMPARE(shown(view), (QList<bool>{false, true}));
        click(view, 1, how);
        QCOMPARE(owner.received.last(), QStringLiteral("- [ ] a\n- [ ] a"));
        QCOMPARE(shown(view), (QList<bool>{false, false}));
        QCOMPARE(heard(view), shown(view));
    }

    void withoutOwnerOnlyTheBoxChanges_data() { testsupport::addWaysToPress(); }
    void withoutOwnerOnlyTheBoxChanges()
    {
        QFETCH(QString, how);
        RichMessageView view("- [ ] a\n- [x] b", QUuid());
        view.show();
        click(view, 0, how);
        click(view, 1, how);
        QCOMPARE(shown(view), (QList<bool>{true, false}));
        QCOMPARE(heard(view), shown(view));
        click(view, 0, how);
        QCOMPARE(shown(view), (QList<bool>{false, false}));
        QCOMPARE(view.content(), QStringLiteral("- [ ] a\n- [x] b"));
        // A new text starts from its own marks.
        view.setContent("- [ ] a\n- [x] c");
        QCOMPARE(shown(view), (QList<bool>{false, true}));
    }

    void ownerThatKeepsItsTextHearsWhatTheBoxShows()
    {
        Owner owner;
        owner.stores = false;
        RichMessageView view("- [x] done [x] twice", QUuid(), owner.callback());
        owner.view = &view;
        view.show();
        click(view, 0);
        QCOMPARE(shown(view), QList<bool>{false});
        click(view, 0);
        QCOMPARE(shown(view), QList<bool>{true});
        QCOMPARE(owner.received, (QStringList{"- [ ] done [x] twice", "- [x] done [x] twice"}));
    }

    // A line whose layout would take seconds shows its beginning and says how much it leaves out;
    // the note's text stays whole, so a box further down still writes back the whole note.
    void hugeLineIsShownInPart_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shownStart");
        QTest::addColumn<qsizetype>("hidden"); // -1: shown whole
        const qsizetype limit = RichMessageView::maxCharactersShown;
        QTest::newRow("usual line") << QStringLiteral("plain **bold** *it*")
                                    << QStringLiteral("plain bold it") << qsizetype(-1);
        QTest::newRow("exactly the limit")
            << QString(limit, 'x') << QString(limit, 'x') << qsizetype(-1);
        QTest::newRow("one over the limit")
            << QString(limit + 1, 'x') << QString(limit, 'x') << qsizetype(1);
        QTest::newRow("two over the limit")
            << QString(limit + 2, 'x') << QString(limit, 'x') << qsizetype(2);
        QTest::newRow("long plain")
            << QString(limit + 6000, 'x') << QString(limit, 'x') << qsizetype(6000);
        // A run opens at every other character: the style changes, not the length, are too many.
        QTest::newRow("hostile runs")
            << QStringLiteral("*a").repeated(40 * 1024)
            << QStringLiteral("a").repeated(int(RichMessageView::maxRunsShown) / 2)
            << qsizetype(-2);
        // Cut before an emoji that would straddle the limit: no half character.
        QTest::newRow("pair at the limit") << QString(limit - 1, 'x') + QStringLiteral("😀") + "tail"
                                           << QString(limit - 1, 'x') << qsizetype(5);
    }
    void hugeLineIsShownInPart()
    {
        QFETCH(QString, line);
        QFETCH(QString, shownStart);
        QFETCH(qsizetype, hidden);
        const QString note = line + "\n- [ ] after";
        Owner owner;
        RichMessageView view(note, QUuid(), owner.callback());
        owner.view = &view;
        view.resize(640, 600);
        view.show();
        QTRY_VERIFY(!view.findChildren<StyledTextView*>().isEmpty());
        const QString text = view.findChildren<StyledTextView*>().first()->text();
        const QList<StyledRun> runs = RichMessageView::shownRuns(line, true);
        QVERIFY(runs.size() <= RichMessageView::maxRunsShown + 1);
        if (hidden == -1) {
            QCOMPARE(text, shownStart);
        } else {
            QVERIFY2(text.startsWith(shownStart), qPrintable(text.left(80)));
            QVERIFY(text.size() <= RichMessageView::maxCharactersShown + 80);
            QVERIFY(!text.at(text.indexOf(QStringLiteral("…")) - 1).isHighSurrogate());
            if (hidden == 1)
                QVERIFY2(text.endsWith(
                             QStringLiteral("(1 more character of this line is not shown here)")),
                         qPrintable(text.right(80)));
            else if (hidden > 0)
                QVERIFY2(text.endsWith(
                             QStringLiteral("(%1 more characters of this line are not shown here)")
                                 .arg(QLocale().toString(hidden))),
                         qPrintable(text.right(80)));
            else
                QVERIFY(text.contains(
                    QStringLiteral("more characters of this line are not shown here")));
        }
        click(view, 0);
        QCOMPARE(owner.received, QStringList{line + "\n- [x] after"});
    }

    void blocksNotBuiltAreMeasuredAsTheyWouldBeShown_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 90;
        QTest::newRow("middle") << 260;
        QTest::newRow("wide") << 640;
    }

    void blocksNotBuiltAreMeasuredAsTheyWouldBeShown()
    {
        QFETCH(int, width);
        const QString words =
            QStringLiteral("a **long** line of *words* that wraps at a narrow width, ").repeated(3);
        QWidget host;
        host.resize(700, 3000);
        auto* view = new RichMessageView("# " + words + "\n## h2\n### h3\n" + words + "\n- " +
                                             words + "\n- [x] " + words + "\n- [ ] x\n12. " +
                                             words + "\n3. y\n---\n\nlast",
                                         QUuid(), {}, &host);
        view->setGeometry(0, 0, width, 3000);
        host.show();
        // Blocks let go before the view was shown leave later.
        QTRY_COMPARE(view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
                     view->blocks().size());
        const QList<QWidget*> built = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < built.size(); ++i) {
            const QWidget* block = built.at(i);
            const int own =
                block->hasHeightForWidth() ? block->heightForWidth(width) : block->minimumHeight();
            QCOMPARE(RichMessageView::blockHeight(view->blocks().at(i), width), own);
            QCOMPARE(block->height(), own);
        }
    }

    void longNoteBuildsWhatIsShownAndReachesItsEnd()
    {
        QStringList lines;
        for (int i = 0; i < 400; ++i)
            lines << QStringLiteral("- [ ] task %1").arg(i)
                  << QStringLiteral("Some **text** between tasks.");
        lines << QStringLiteral("- [ ] last task");
        const QString note = lines.join('\n');
        Owner owner;
        owner.stores = false;
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(400, 300);
        auto* view = new RichMessageView(note, QUuid(), owner.callback());
        owner.view = view;
        area.setWidget(view);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(!view->checkboxes().isEmpty());
        QVERIFY(view->checkboxes().size() < 100);
        click(*view, 0);
        QCOMPARE(owner.received.last(), QString(note).replace(0, 5, "- [x]"));

        // Scrolled to the end, once every block is measured, the last row ends the view and shows.
        QScrollBar* bar = area.verticalScrollBar();
        const auto atEnd = [&] {
            bar->setValue(bar->maximum());
            const QList<QAbstractButton*> boxes = view->checkboxes();
            if (boxes.isEmpty() || boxes.last()->accessibleName() != QLatin1String("last task"))
                return false;
            QAbstractButton* last = boxes.last();
            return last->geometry().bottom() + 1 == view->height() &&
                   last->mapTo(area.viewport(), QPoint(0, last->height())).y() ==
                       area.viewport()->height();
        };
        QTRY_VERIFY(atEnd());
        QVERIFY(view->checkboxes().size() < 100);
        // Narrower, every block wraps anew and the end is reached again.
        area.resize(170, 300);
        QTRY_VERIFY(view->width() < 170 && atEnd());
        click(*view, int(view->checkboxes().size()) - 1);
        QCOMPARE(owner.received.last(),
                 QString(note).replace(note.lastIndexOf("- [ ]"), 5, "- [x]"));

        // Back at the top, the first box, built anew, still shows its click.
        bar->setValue(0);
        QTRY_COMPARE(view->checkboxes().first()->accessibleName(), QStringLiteral("task 0"));
        QVERIFY(view->checkboxes().first()->isChecked());
        QVERIFY(!view->checkboxes().at(1)->isChecked());
    }
};

QTEST_MAIN(RichMessageViewTest)
#include "RichMessageViewTest.moc"
