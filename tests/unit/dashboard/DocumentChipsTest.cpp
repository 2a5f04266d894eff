#include "dashboard/DocumentChips.h"
#include "design/AnimationActivity.h"
#include "design/Color.h"
#include "design/Motion.h"

#include "StringsFixture.h"

#include "../../support/ButtonShortcut.h"
#include "support/RecordPrinters.h"

#include <QApplication>
#include <QEnterEvent>
#include <QScopeGuard>
#include <QTest>

using namespace zered;

namespace {
DocumentReference ref(const QString& id, const QString& title = {},
                      std::optional<qint64> chunks = {})
{
    return {id, title, std::nullopt, chunks};
}
const QString uuidText = QStringLiteral("3f2a9c1e-8b86-4011-b42d-00c04fc964ff");
} // namespace

class DocumentChipsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With motion off a chip takes its hovered look at once: nothing is left moving for what
    // waits until all is at rest.
    void hoverAppliesAtOnceWithMotionOff()
    {
        Motion::setEnabled(false);
        const auto on = qScopeGuard([] { Motion::setEnabled(true); });
        DocumentChipButton chip(DocumentChipButton::Style::full, QStringLiteral("Notes"),
                                Color::zeredPeach(), std::nullopt);
        chip.show();
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&chip, &enter);
        QVERIFY(chip.isHovered());
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
    }

    void colourFollowsTheId()
    {
        // "abc" sums to 294: index 2.
        QCOMPARE(DocumentChips::chipColor(QStringLiteral("abc")), Color::zeredPeach());
        QCOMPARE(DocumentChips::chipColor(QString()), Color::zeredAccent());
        QCOMPARE(DocumentChips::chipColor(uuidText), DocumentChips::chipColor(uuidText));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<ResolvedTitles>("resolved");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<QString>("full");
        QTest::newRow("fetched title first")
            << "Recorded" << ResolvedTitles{{uuidText, "Fetched"}} << "Fetched"
            << "Fetched";
        QTest::newRow("empty fetched title skipped")
            << "Recorded" << ResolvedTitles{{uuidText, ""}} << "Recorded"
            << "Recorded";
        QTest::newRow("id prefixes") << "" << ResolvedTitles{} << "3f2a9c"
                                     << "3f2a9c1e";
        // The lookup key is the id as recorded: an upper-case key does not match.
        QTest::newRow("key as recorded")
            << "" << ResolvedTitles{{uuidText.toUpper(), "Other"}} << "3f2a9c"
            << "3f2a9c1e";
    }
    void labels()
    {
        QFETCH(QString, title);
        QFETCH(ResolvedTitles, resolved);
        const DocumentReference reference = ref(uuidText, title);
        QTEST(DocumentChips::chipLabel(reference, resolved), "compact");
        const auto found = resolved.constFind(uuidText);
        QTEST(DocumentChips::displayTitle(reference, found == resolved.constEnd()
                                                         ? std::nullopt
                                                         : std::optional<QString>(*found)),
              "full");
    }

    void compactShowsThreeAndTheRest_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("chips");
        QTest::addColumn<QString>("overflow");
        QTest::newRow("3") << 3 << 3 << "";
        QTest::newRow("4") << 4 << 3 << "+1";
        QTest::newRow("10") << 10 << 3 << "+7";
    }
    void compactShowsThreeAndTheRest()
    {
        QFETCH(int, count);
        QList<DocumentReference> refs;
        for (int i = 0; i < count; ++i)
            refs.append(
                ref(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Doc")));
        CompactDocChips chips(refs, {}, {});
        QTEST(int(chips.chips().size()), "chips");
        QTEST(chips.overflowText(), "overflow");
        StringsFixture language;
        DocumentsUsedSection section(refs, {}, {}, language.strings);
        QCOMPARE(section.chips().size(), count);
    }

    void clicksOpenOnlyUuidIds()
    {
        QList<QUuid> opened;
        CompactDocChips chips(
            {ref(uuidText), ref(QStringLiteral("not-a-uuid"), QStringLiteral("Notes"))}, {},
            [&](const QUuid& id) { opened.append(id); });
        chips.chips()[1]->click();
        QVERIFY(opened.isEmpty());
        chips.chips()[0]->click();
        QCOMPARE(opened, QList<QUuid>{QUuid::fromString(uuidText)});
    }

    // A document's title is no Alt shortcut: "R&D notes" leaves Alt+D alone.
    void ampersandInATitleIsNoShortcut()
    {
        QWidget window;
        auto* chip =
            new DocumentChipButton(DocumentChipButton::Style::full, QStringLiteral("R&D notes"),
                                   Color::zeredAccent(), std::nullopt, &window);
        QVERIFY(!testsupport::altPresses(chip, Qt::Key_D));
        QCOMPARE(chip->accessibleName(), QStringLiteral("R&D notes"));
    }

    void chunkCountOnlyFromOne()
    {
        StringsFixture language;
        DocumentsUsedSection section(
            {ref(uuidText, "A", 0), ref(uuidText, "B", 2), ref(uuidText, "C")}, {}, {},
            language.strings);
        QList<int> widths;
        for (DocumentChipButton* chip : section.chips())
            widths.append(chip->sizeHint().width());
        // Same one-letter titles: only the chip with chunks is wider.
        QCOMPARE(widths[0], widths[2]);
        QVERIFY(widths[1] > widths[0]);
    }
};

QTEST_MAIN(DocumentChipsTest)
#include "DocumentChipsTest.moc"
