// What a Vault card shows of its document, and how much room it takes.
#include "VaultTabFixture.h"

#include "../../support/ButtonShortcut.h"

#include "design/Fonts.h"
#include "vault/FolderFilterPill.h"
#include "vault/FolderPill.h"
#include "vault/VaultCard.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

class VaultCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Fonts::registerBundledFonts(); }

    void fileKindLabel_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("label");
        QTest::newRow("pdf") << "application/pdf"
                             << "PDF";
        QTest::newRow("png") << "image/png"
                             << "IMG";
        QTest::newRow("plain text") << "text/plain"
                                    << "TXT";
        QTest::newRow("markdown") << "text/markdown"
                                  << "TXT";
        QTest::newRow("word")
            << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
            << "FILE";
        QTest::newRow("octet stream") << "application/octet-stream"
                                      << "FILE";
        QTest::newRow("capital PDF is not pdf") << "Application/PDF"
                                                << "FILE";
        QTest::newRow("pdf wins over image") << "image/x-pdf"
                                             << "PDF";
        QTest::newRow("empty") << ""
                               << "FILE";
    }
    void fileKindLabel()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, label);
        QCOMPARE(VaultCard::fileKindLabel(mimeType), label);
    }

    void excerpt_data()
    {
        QTest::addColumn<std::optional<QString>>("content");
        QTest::addColumn<std::optional<QString>>("excerpt");
        const QString placeholder =
            QStringLiteral("(PDF content preview not yet available in this view)");
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>("") << std::optional<QString>();
        QTest::newRow("placeholder inside")
            << std::optional<QString>("Scan " + placeholder + " end") << std::optional<QString>();
        QTest::newRow("placeholder in other case is text")
            << std::optional<QString>(placeholder.toUpper())
            << std::optional<QString>(placeholder.toUpper());
        QTest::newRow("short text whole") << std::optional<QString>(QString(4000, 'a'))
                                          << std::optional<QString>(QString(4000, 'a'));
        // More than three lines can ever hold: the rest is never read.
        QTest::newRow("long text, its beginning")
            << std::optional<QString>(QString(5000, 'a'))
            << std::optional<QString>(QString(VaultCard::excerptUnits, 'a'));
        QTest::newRow("a pair of surrogates is never split")
            << std::optional<QString>(QString(VaultCard::excerptUnits - 1, u'é') +
                                      QStringLiteral("\U0001F600 end"))
            << std::optional<QString>(QString(VaultCard::excerptUnits - 1, u'é'));
    }
    void excerpt()
    {
        QFETCH(std::optional<QString>, content);
        QFETCH(std::optional<QString>, excerpt);
        QCOMPARE(VaultCard::excerpt(content), excerpt);
    }

    void tagChips_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("three, no overflow")
            << QStringList{"a", "B", "a"} << QStringList{"#a", "#B", "#a"};
        QTest::newRow("five") << QStringList{"one", "two", "three", "four", "five"}
                              << QStringList{"#one", "#two", "#three", "+2"};
    }
    void tagChips()
    {
        QFETCH(QStringList, tags);
        QFETCH(QStringList, chips);
        QCOMPARE(VaultCard::tagChipTexts(tags), chips);
    }

    // A folder's name is shown and named as written; an "&" in it is no Alt shortcut.
    void folderNamesAreNoShortcuts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("filter pill") << "filter";
        QTest::newRow("filter pill, renamed") << "renamed";
        QTest::newRow("add sheet's folder pill") << "sheet";
    }
    void folderNamesAreNoShortcuts()
    {
        QFETCH(QString, kind);
        QWidget window;
        PillButton* pill = nullptr;
        if (kind == "sheet") {
            pill = new FolderPill(QStringLiteral("R&D"), false, {}, &window);
        } else {
            auto* filter = new FolderFilterPill(
                kind == "renamed" ? QStringLiteral("Old") : QStringLiteral("R&D"),
                QStringLiteral("folder"), false, {}, Qt::black, &window);
            if (kind == "renamed")
                filter->setLabel(QStringLiteral("R&D"));
            pill = filter;
        }
        QVERIFY(!altPresses(pill, Qt::Key_D));
        QCOMPARE(pill->accessibleName(), QStringLiteral("R&D"));
    }

    void categoryChipIsTheEnglishLabelInCapitals()
    {
        QCOMPARE(VaultCard::categoryChipText(VaultCategory::Note), QStringLiteral("NOTE"));
        QCOMPARE(VaultCard::categoryChipText(VaultCategory::Uncategorized),
                 QStringLiteral("UNCATEGORIZED"));
    }

    void heightStartsAt140AndGrowsWithItsText()
    {
        const qreal width = 300;
        const qreal bare = VaultCard::heightForWidth(vaultDocument("Memo"), width);
        QCOMPARE(bare, VaultCard::minimumHeight);
        const qreal twoLineTitle = VaultCard::heightForWidth(
            vaultDocument(QString(40, 'w') + " " + QString(40, 'w')), width);
        const qreal withText = VaultCard::heightForWidth(
            vaultDocument(QString(40, 'w') + " " + QString(40, 'w'), VaultCategory::Note,
                          QString("A line.\nAnother.\nA third.\nA fourth.")),
            width);
        const qreal withTags = VaultCard::heightForWidth(
            vaultDocument(QString(40, 'w') + " " + QString(40, 'w'), VaultCategory::Note,
                          QString("A line.\nAnother.\nA third.\nA fourth."), {"x"}),
            width);
        QVERIFY(twoLineTitle >= bare);
        QVERIFY(withText > twoLineTitle);
        QVERIFY(withTags > withText);
        // A 20 KB text takes three lines, as three short lines do.
        const qreal longText = VaultCard::heightForWidth(
            vaultDocument(QString(40, 'w') + " " + QString(40, 'w'), VaultCategory::Note,
                          QString("word ").repeated(4000), {"x"}),
            width);
        QCOMPARE(longText, withTags);
        // The painted card is laid out as measured.
        QCOMPARE(VaultCard(vaultDocument("Memo", VaultCategory::Note,
                                         QString("word ").repeated(4000), {"x"}),
                           width)
                     .height(),
                 VaultCard::heightForWidth(vaultDocument("Memo", VaultCategory::Note,
                                                         QString("word ").repeated(4000), {"x"}),
                                           width));
    }

    void paintsAWhiteCardWithItsBorder()
    {
        VaultDocument doc =
            vaultDocument("Memo", VaultCategory::Finance, QString("text"), {"a", "b", "c", "d"});
        doc.mimeType = QStringLiteral("application/pdf");
        const VaultCard card(doc, 300);
        QImage image(320, int(card.height()) + 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        card.paint(p, QRectF(10, 10, 300, card.height()));
        p.end();
        QCOMPARE(image.pixelColor(160, 10 + int(card.height()) - 8), QColor(Qt::white));
        const QColor border = image.pixelColor(160, 10);
        QVERIFY2(qAbs(border.red() - 0xE5) <= 12 && qAbs(border.blue() - 0xEA) <= 12,
                 qPrintable(border.name()));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::black));
    }
};

QTEST_MAIN(VaultCardTest)
#include "VaultCardTest.moc"
