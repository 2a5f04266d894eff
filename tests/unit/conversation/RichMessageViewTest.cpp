#include "conversation/RichMessageView.h"
#include "conversation/StyledTextView.h"
#include "design/Motion.h"

#include <QAbstractButton>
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

QList<bool> shown(const RichMessageView& view)
{
    QList<bool> ticks;
    for (QAbstractButton* box : view.checkboxes())
        ticks.append(box->isChecked());
    return ticks;
}

void click(RichMessageView& view, int box)
{
    QAbstractButton* row = view.checkboxes().at(box);
    // Anywhere on the row counts, the far end of its text included.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, row->height() / 2));
}
} // namespace

class RichMessageViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Transition::setEnabled(false); }

    void showsTheTextAsWritten()
    {
        RichMessageView view("# **Head** <b>\nplain **bold** *it*\n- [ ] task\n---\n1. one", QUuid());
        QStringList texts;
        for (StyledTextView* text : view.findChildren<StyledTextView*>())
            texts.append(text->text());
        // Headers keep their asterisks; inline runs lose theirs; nothing is read as markup.
        QCOMPARE(texts, (QStringList{"**Head** <b>", "plain bold it", "task", "one"}));
        QVERIFY(RichMessageView(" \n\n", QUuid()).findChildren<QWidget*>().isEmpty());
    }

    void ownerThatStoresTheText()
    {
        Owner owner;
        RichMessageView view("- [ ] a\n- [ ] a", QUuid::createUuid(), owner.callback());
        owner.view = &view;
        view.show();
        click(view, 1);
        QCOMPARE(owner.received, QStringList{"- [ ] a\n- [x] a"});
        QCOMPARE(view.content(), QStringLiteral("- [ ] a\n- [x] a"));
        // Equal texts do not share a tick: each box is its own line.
        QCOMPARE(shown(view), (QList<bool>{false, true}));
        click(view, 1);
        QCOMPARE(owner.received.last(), QStringLiteral("- [ ] a\n- [ ] a"));
        QCOMPARE(shown(view), (QList<bool>{false, false}));
    }

    void withoutOwnerOnlyTheBoxChanges()
    {
        RichMessageView view("- [ ] a\n- [x] b", QUuid());
        view.show();
        click(view, 0);
        click(view, 1);
        QCOMPARE(shown(view), (QList<bool>{true, false}));
        click(view, 0);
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
        QCOMPARE(owner.received,
                 (QStringList{"- [ ] done [x] twice", "- [x] done [x] twice"}));
    }
};

QTEST_MAIN(RichMessageViewTest)
#include "RichMessageViewTest.moc"
