#include "promptbar/FloatingPromptSummaryCard.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/ZeredStrings.h"
#include "support/RecordPrinters.h"

#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace zered;

namespace {

class FakeClock final : public CountdownClock
{
public:
    qint64 nowMs() const override { return now; }
    void advance(qint64 ms) { now += ms; }
    qint64 now = 1000;
};

PromptSummary sampleSummary()
{
    PromptSummary s;
    s.understood = {QStringLiteral("You want a weekly report.")};
    return s;
}

void hover(QWidget* w, bool inside)
{
    if (inside) {
        QEnterEvent e(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
}

// Lets the card's frame timer look at the clock: for what must NOT happen. What must happen is
// waited for.
void settle()
{
    QTest::qWait(40);
}

QStringList texts(QWidget* w, const QString& name)
{
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>(name)) {
        auto* elided = qobject_cast<ElidedLabel*>(l);
        out.append(elided ? elided->fullText() : l->text());
    }
    return out;
}

} // namespace

class FloatingPromptSummaryCardTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir config_;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        Fonts::registerBundledFonts();
        // The card's glass starts at its window's corner: keep the pointer off it unless a test
        // hovers it on purpose.
        QCursor::setPos(5000, 5000);
    }

    void cleanup() { ZeredStrings::shared().setLanguage(QStringLiteral("en")); }

    void conciseItemText_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markers and second sentence")
            << QStringLiteral("- \u2022 Check the budget. Then send")
            << QStringLiteral("Check the budget");
        QTest::newRow("three full stops") << QStringLiteral("...") << QString();
        QTest::newRow("lone hyphen") << QStringLiteral("-") << QString();
        QTest::newRow("blank") << QStringLiteral("  \n ") << QString();
        QTest::newRow("en dash and asterisk")
            << QStringLiteral("\u2013 * Tone: formal") << QStringLiteral("Tone: formal");
        QTest::newRow("line break ends the sentence")
            << QStringLiteral("Audience\nmanagers") << QStringLiteral("Audience");
        QTest::newRow("question mark")
            << QStringLiteral("Why now? Because") << QStringLiteral("Why now");
        QTest::newRow("exactly 48 characters")
            << QString(48, QLatin1Char('a')) << QString(48, QLatin1Char('a'));
        QTest::newRow("60 characters")
            << QStringLiteral("The quick brown fox jumps over the lazy dog again and again ok")
            << QStringLiteral("The quick brown fox jumps over the lazy dog agai\u2026");
        QTest::newRow("cut before a space is trimmed")
            << (QString(47, QLatin1Char('b')) + QStringLiteral(" tail that is long"))
            << (QString(47, QLatin1Char('b')) + QStringLiteral("\u2026"));
        QTest::newRow("emoji count as one character")
            << (QString(47, QLatin1Char('c')) + QStringLiteral("\U0001F44D\U0001F3FD"))
            << (QString(47, QLatin1Char('c')) + QStringLiteral("\U0001F44D\U0001F3FD"));
    }

    void conciseItemText()
    {
        QFETCH(QString, item);
        QFETCH(QString, shown);
        QCOMPARE(FloatingPromptSummaryCard::conciseItemText(item), shown);
    }

    void sectionsShowTheirLimits()
    {
        PromptSummary s;
        for (int i = 0; i < 7; ++i)
            s.understood.append(QStringLiteral("Point %1").arg(i));
        s.included = {QStringLiteral("A"), QStringLiteral("B")};
        s.assumptions = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                         QStringLiteral("4")};
        for (int i = 0; i < 10; ++i)
            s.documentsUsed.append({QStringLiteral("id-%1").arg(i),
                                    QStringLiteral("Doc %1").arg(i),
                                    {},
                                    i == 1 ? 3 : 0});
        s.documentsUsed[2].title.clear();
        FakeClock clock;
        FloatingPromptSummaryCard card(
            s, [] {}, clock);

        QCOMPARE(texts(&card, "sectionTitle"),
                 (QStringList{"WHAT ZERED UNDERSTOOD", "INCLUDED IN THE PROMPT", "ASSUMPTIONS",
                              "DOCUMENTS USED"}));
        QCOMPARE(texts(&card, "sectionCount"), (QStringList{"5", "2", "3", "10"}));
        const QStringList items = texts(&card, "itemText");
        QCOMPARE(items.size(), 5 + 2 + 3 + 10);
        QCOMPARE(items.at(10 + 2), QStringLiteral("id-2")); // an untitled document shows its id
        // Only a positive chunk count is shown.
        QCOMPARE(texts(&card, "chunks"), QStringList{QStringLiteral("\u2022  3")});
    }

    void longDocumentTitleStaysOnOneLineInsideTheCard()
    {
        PromptSummary s;
        s.documentsUsed = {{QStringLiteral("1"), QString(300, QLatin1Char('w')), {}, 2}};
        FakeClock clock;
        FloatingPromptSummaryCard card(
            s, [] {}, clock);
        card.adjustSize();
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto* body = card.findChild<QWidget*>(QStringLiteral("summaryBody"));
        QVERIFY(body->width() <= 580);
        auto* title = card.findChild<ElidedLabel*>(QStringLiteral("itemText"));
        QVERIFY(title);
        QCOMPARE(title->fullText(), QString(300, QLatin1Char('w')));
        QVERIFY(title->text().endsWith(QChar(0x2026)));
        QVERIFY(title->geometry().right() <= body->width());
        // The chunk count still shows beside the shortened title.
        QVERIFY(card.findChild<QLabel*>(QStringLiteral("chunks"))->isVisible());
    }

    void frenchTitles()
    {
        ZeredStrings::shared().setLanguage(QStringLiteral("fr"));
        PromptSummary s;
        s.understood = {QStringLiteral("x")};
        s.documentsUsed = {{QStringLiteral("1"), QStringLiteral("Doc"), {}, {}}};
        FakeClock clock;
        FloatingPromptSummaryCard card(
            s, [] {}, clock);
        QCOMPARE(texts(&card, "sectionTitle"),
                 (QStringList{"ZERED A COMPRIS", "DOCUMENTS CONSULTÉS"}));
        // Its name, which no text shows, follows a change of language while it is up.
        QCOMPARE(card.accessibleName(), QStringLiteral("Résumé du prompt"));
        ZeredStrings::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(card.accessibleName(), QStringLiteral("Prompt summary"));
    }

    void countdownPausesWhileHovered()
    {
        FakeClock clock;
        int dismissed = 0;
        FloatingPromptSummaryCard card(
            sampleSummary(), [&] { ++dismissed; }, clock);
        card.show();

        clock.advance(2000);
        hover(card.body(), true);
        QVERIFY(card.isHovering());
        QCOMPARE(card.visualProgress(), 0.4);

        clock.advance(10000); // 12 s: still frozen, nothing pending
        settle();
        QCOMPARE(card.visualProgress(), 0.4);
        QCOMPARE(dismissed, 0);

        hover(card.body(), false);
        clock.advance(1500); // half of the remaining 3 s
        settle();
        QCOMPARE(card.visualProgress(), 0.7);
        clock.advance(1400);
        settle();
        QCOMPARE(dismissed, 0);

        clock.advance(100); // 15 s after the card appeared
        QTRY_COMPARE(dismissed, 1);
        clock.advance(10000);
        settle();
        QCOMPARE(dismissed, 1);
    }

    void dismissesAfterFiveSecondsUntouched()
    {
        FakeClock clock;
        int dismissed = 0;
        FloatingPromptSummaryCard card(
            PromptSummary{}, [&] { ++dismissed; }, clock);
        card.show();
        clock.advance(4990);
        settle();
        QCOMPARE(dismissed, 0);
        clock.advance(10);
        QTRY_COMPARE(dismissed, 1);
    }

    void hoverAfterTheFillIsFullDismissesOnLeave()
    {
        FakeClock clock;
        int dismissed = 0;
        FloatingPromptSummaryCard card(
            sampleSummary(), [&] { ++dismissed; }, clock);
        card.show();
        clock.advance(5200); // the timers have not looked yet
        hover(card.body(), true);
        QCOMPARE(card.visualProgress(), 1.0);
        QCOMPARE(dismissed, 0);
        hover(card.body(), false);
        QCOMPARE(dismissed, 1);
    }

    void removedEarlyNeverDismisses()
    {
        FakeClock clock;
        int dismissed = 0;
        QWidget host;
        auto* card = new FloatingPromptSummaryCard(
            sampleSummary(), [&] { ++dismissed; }, clock, &host);
        host.show();
        clock.advance(2000);
        card->hide();
        clock.advance(10000);
        settle();
        QCOMPARE(dismissed, 0);

        QPointer<FloatingPromptSummaryCard> deleted = new FloatingPromptSummaryCard(
            sampleSummary(), [&] { ++dismissed; }, clock, &host);
        deleted->show();
        delete deleted.data();
        clock.advance(10000);
        settle();
        QCOMPARE(dismissed, 0);
    }

    void hidingThePanelKeepsTheCountdown()
    {
        FakeClock clock;
        int dismissed = 0;
        QWidget window;
        new FloatingPromptSummaryCard(
            sampleSummary(), [&] { ++dismissed; }, clock, &window);
        window.show();
        window.hide(); // the hot key ordered the panel out
        clock.advance(5000);
        QTest::qWait(60);
        window.show();
        QTRY_COMPARE(dismissed, 1);
    }
};

QTEST_MAIN(FloatingPromptSummaryCardTest)
#include "FloatingPromptSummaryCardTest.moc"
