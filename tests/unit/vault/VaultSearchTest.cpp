// The Vault tab's visible list: the rule, and the prepared, narrowing search that must give the
// rule's results whatever was typed before.
#include "VaultTabFixture.h"

#include "platform/Workers.h"
#include "vault/VaultSearch.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {

const QUuid folderA = QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QUuid folderB = QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222222"));

QList<VaultDocument> library()
{
    return {
        vaultDocument("Quarterly report", VaultCategory::Finance, QString("Revenue grew in Q3"),
                      {"Work"}, folderA),
        vaultDocument("Prompt recipe", VaultCategory::Template, QString("quarterly template"), {},
                      folderA),
        vaultDocument("Groceries", VaultCategory::Note, std::nullopt, {"home", "Weekly"}),
        vaultDocument(QString::fromUtf8("Cafe\u0301 notes"), VaultCategory::Research,
                      QString("menu"), {}, folderB),
        vaultDocument("Meeting", VaultCategory::Note, QString("  two spaces  "), {}, folderA),
        vaultDocument("Old scan", VaultCategory::Document, QString(""), {"archive"}),
    };
}

// The documents handed over and their keys prepared.
void setPrepared(VaultSearch& search, const QList<VaultDocument>& items)
{
    search.setItems(items);
    QTRY_VERIFY(search.isReady());
}

QList<int> byRule(const QList<VaultDocument>& items, const QString& text,
                  const std::optional<QUuid>& folder = std::nullopt)
{
    QList<int> positions;
    for (int i = 0; i < items.size(); ++i) {
        if (!items[i].isTemplate() && (!folder || items[i].folderId == folder) &&
            VaultSearch::matches(items[i], text))
            positions.append(i);
    }
    return positions;
}

QList<VaultDocument> randomLibrary(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    const QStringList words{"alpha", "beta", "gamma", "delta", "Échelle", "alphabet", "bet", "ma"};
    QList<VaultDocument> items;
    for (int i = 0; i < count; ++i) {
        QString text;
        for (int w = 0; w < 6; ++w)
            text += words[random.bounded(words.size())] + QLatin1Char(' ');
        const VaultCategory category = VaultCategory::allCases()[random.bounded(12)];
        items.append(vaultDocument(words[random.bounded(words.size())], category, text,
                                   {words[random.bounded(words.size())]},
                                   random.bounded(3) == 0 ? std::optional(folderA) : std::nullopt));
    }
    return items;
}

QStringList titles(const QList<VaultDocument>& items, const QList<int>& positions)
{
    QStringList out;
    for (int p : positions)
        out.append(items[p].title);
    return out;
}

} // namespace

class VaultSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visibleList_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<std::optional<QUuid>>("folder");
        QTest::addColumn<QStringList>("expected");
        const std::optional<QUuid> all;
        const QString cafe = QString::fromUtf8("Cafe\u0301 notes");
        QTest::newRow("everything but the template, in order")
            << "" << all
            << QStringList{"Quarterly report", "Groceries", cafe, "Meeting", "Old scan"};
        QTest::newRow("a matching template stays out")
            << "quarterly" << all << QStringList{"Quarterly report"};
        QTest::newRow("folder alone drops documents without one")
            << "" << std::optional(folderA) << QStringList{"Quarterly report", "Meeting"};
        QTest::newRow("folder and search")
            << "m" << std::optional(folderA) << QStringList{"Meeting"};
        QTest::newRow("a space is a query")
            << " " << all << QStringList{"Quarterly report", cafe, "Meeting", "Old scan"};
        QTest::newRow("two spaces only in a text") << "  " << all << QStringList{"Meeting"};
        QTest::newRow("capitals find a category label")
            << "NOTE" << all << QStringList{"Groceries", cafe, "Meeting"};
        QTest::newRow("content hit") << "revenue" << all << QStringList{"Quarterly report"};
        QTest::newRow("tag hit, any case") << "weekly" << all << QStringList{"Groceries"};
        QTest::newRow("precomposed query finds decomposed title")
            << QString::fromUtf8("CAF\u00C9") << all << QStringList{cafe};
        QTest::newRow("no match") << "zebra" << all << QStringList{};
        QTest::newRow("empty folder") << "" << std::optional(QUuid::createUuid()) << QStringList{};
    }
    void visibleList()
    {
        QFETCH(QString, search);
        QFETCH(std::optional<QUuid>, folder);
        QFETCH(QStringList, expected);
        VaultSearch index;
        const QList<VaultDocument> items = library();
        setPrepared(index, items);
        QCOMPARE(titles(items, index.filter(search, folder)), expected);
        // The rule itself agrees (folder and templates aside).
        for (const VaultDocument& d : items) {
            if (!d.isTemplate() && (!folder || d.folderId == folder))
                QCOMPARE(VaultSearch::matches(d, search), expected.contains(d.title));
        }
    }

    // A text is searched in its own bytes, their ASCII letters read in lower case, unless its key
    // (lower-cased, composed) differs from them otherwise: only such a text has a key of its own.
    // Either way the rule's results come.
    void textsAreSearchedWhereTheyLie_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("keyOfItsOwn");
        const QString revenue = QStringLiteral("Revenue GREW in Q3, then Fell");
        QTest::newRow("ASCII, capitals met in lower case")
            << revenue << "grew in q" << true << false;
        QTest::newRow("ASCII, a query in capitals") << revenue << "REVENUE" << true << false;
        QTest::newRow("ASCII, one letter") << revenue << "Q" << true << false;
        QTest::newRow("ASCII, first and last letters in capitals")
            << revenue << "fell" << true << false;
        QTest::newRow("ASCII, not there") << revenue << "grown" << false << false;
        QTest::newRow("ASCII, a long text")
            << QString(5000, u'x') + revenue + QString(5000, u'y') << "q3, t" << true << false;
        QTest::newRow("lower-case accents")
            << QStringLiteral("Réunion: déjà réglé") << QStringLiteral("DÉJÀ") << true << false;
        QTest::newRow("lower-case accents, not there")
            << QStringLiteral("Réunion: déjà réglé") << QStringLiteral("deja") << false << false;
        QTest::newRow("a capital accent")
            << QStringLiteral("Échéance à venir") << QStringLiteral("échéance") << true << true;
        QTest::newRow("decomposed")
            << QString::fromUtf8("Café du coin") << QStringLiteral("café") << true << true;
        QTest::newRow("Kelvin sign")
            << QStringLiteral("5 K outside") << QStringLiteral("5 k") << true << true;
        QTest::newRow("sharp s stays")
            << QStringLiteral("Hauptstraße") << QStringLiteral("STRASSE") << false << false;
        QTest::newRow("Greek capitals")
            << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδ") << true << true;
        QTest::newRow("French capitals and typography")
            << QStringLiteral("L’ÉTÉ À PARIS — « ŒUVRES » à 5 €…")
            << QStringLiteral("l’été à paris — « œuvres") << true << true;
        QTest::newRow("the multiplication sign is no capital")
            << QStringLiteral("3×4 Éléments") << QStringLiteral("3×4 é") << true << true;
        QTest::newRow("Western capitals beside a decomposed accent")
            << QString::fromUtf8("ÉTÉ cafe\xcc\x81") << QStringLiteral("été café") << true << true;
        // Every character folded byte by byte, capitals and all, against the general rule.
        QString western;
        for (char16_t c = 0x20; c <= 0xFF; ++c)
            western += QChar(c);
        for (char16_t c : {u'\u0152', u'\u0153', u'\u20AC'})
            western += QChar(c);
        for (char16_t c = 0x2010; c <= 0x205E; ++c) {
            if (c < 0x2028 || c >= 0x2030)
                western += QChar(c);
        }
        QTest::newRow("every Western character")
            << western << QStringLiteral("àáâ") << true << true;
    }
    void textsAreSearchedWhereTheyLie()
    {
        QFETCH(QString, content);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QFETCH(bool, keyOfItsOwn);
        const QList<VaultDocument> items{vaultDocument("Doc", VaultCategory::Note, content)};
        VaultSearchKeys keys;
        VaultSearch search(&keys);
        setPrepared(search, items);
        QCOMPARE(VaultSearch::matches(items[0], query), found);
        QCOMPARE(search.filter(query, std::nullopt), byRule(items, query));
        const VaultSearchKey& key = keys.keys.value(items[0].id);
        QCOMPARE(key.contentInPlace, !keyOfItsOwn);
        QCOMPARE(key.contentKey.isEmpty(), !keyOfItsOwn);
        if (keyOfItsOwn)
            QCOMPARE(key.contentKey, VaultSearch::searchKey(content).toUtf8());
    }

    // Typing a query a character at a time and erasing it, with and without a folder, through
    // changes of the documents, gives what a fresh search gives, and what the rule gives (a list
    // this long is searched on several threads).
    void narrowingAgreesWithAFreshSearch()
    {
        QList<VaultDocument> items = randomLibrary(2500, 7);
        VaultSearch index;
        setPrepared(index, items);
        const QString query = QStringLiteral("alphabet bet");
        for (const std::optional<QUuid>& folder :
             {std::optional<QUuid>(), std::optional(folderA)}) {
            QStringList typed;
            for (int n = 1; n <= query.size(); ++n)
                typed.append(query.left(n));
            for (int n = query.size() - 1; n >= 0; --n)
                typed.append(query.left(n));
            for (const QString& text : typed) {
                VaultSearch fresh;
                setPrepared(fresh, items);
                const QList<int> found = index.filter(text, folder);
                QCOMPARE(found, fresh.filter(text, folder));
                QCOMPARE(found, byRule(items, text, folder));
            }
            // A document renamed in place: earlier results no longer count.
            items[5].title = QStringLiteral("alphabet bet soup");
            items[5].category = VaultCategory::Note;
            items[5].folderId = folder;
            setPrepared(index, items);
            VaultSearch fresh;
            setPrepared(fresh, items);
            QVERIFY(index.filter(query, folder).contains(5));
            QCOMPARE(index.filter(query, folder), fresh.filter(query, folder));
        }
    }

    // Keys are prepared in the background: a search typed before they are ready answers with
    // what was shown (the documents still there), and once they are, with the rule's results. A
    // search of the same documents made later (the tab's next visit) finds them kept, and only
    // a changed document is prepared again.
    void aSearchBeforeTheKeysAnswersOnceTheyAre()
    {
        VaultSearchKeys keys;
        QList<VaultDocument> items = randomLibrary(3000, 11);
        const QString query = QStringLiteral("alphabet");
        {
            VaultSearch search(&keys);
            QSignalSpy ready(&search, &VaultSearch::ready);
            search.setItems(items);
            QVERIFY(!search.isReady());
            QCOMPARE(search.filter(QString(), std::nullopt), byRule(items, QString()));
            QCOMPARE(search.filter(query, std::nullopt), byRule(items, QString()));
            QCOMPARE(search.filter(query, folderA), byRule(items, QString(), folderA));
            QVERIFY(ready.wait());
            QCOMPARE(search.filter(query, std::nullopt), byRule(items, query));
            QCOMPARE(search.filter(query, folderA), byRule(items, query, folderA));
        }
        VaultSearch again(&keys);
        again.setItems(items);
        QVERIFY(again.isReady());
        QCOMPARE(again.filter(query, std::nullopt), byRule(items, query));
        // One document changed, one gone: until the changed one is prepared, the last answer
        // less the gone one.
        const QList<int> before = again.filter(QStringLiteral("zebra"), std::nullopt);
        QVERIFY(before.isEmpty());
        const QList<int> answered = again.filter(query, std::nullopt);
        items[answered[1]].title = QStringLiteral("Zebra crossing");
        items.removeAt(answered[0]);
        QSignalSpy ready(&again, &VaultSearch::ready);
        again.setItems(items);
        QVERIFY(!again.isReady());
        QList<int> shown = answered.mid(1);
        for (int& position : shown)
            --position;
        QCOMPARE(again.filter(query, std::nullopt), shown);
        QVERIFY(ready.wait());
        QCOMPARE(again.filter(QStringLiteral("zebra"), std::nullopt), QList<int>{answered[1] - 1});
        QCOMPARE(again.filter(query, std::nullopt), byRule(items, query));
    }

    // A reload that replaces the documents while their keys are being prepared: the earlier
    // preparation never lands (one ready, for the new list), and the kept keys are the new ones.
    void aReplacedListDropsItsKeyBuild()
    {
        VaultSearchKeys keys;
        const QList<VaultDocument> first = randomLibrary(3000, 21);
        const QList<VaultDocument> second = randomLibrary(40, 22);
        VaultSearch search(&keys);
        QSignalSpy ready(&search, &VaultSearch::ready);
        search.setItems(first);
        search.setItems(second);
        QVERIFY(ready.wait());
        for (const QString& text :
             {QStringLiteral("bet"), QStringLiteral("ma"), QStringLiteral("échelle")})
            QCOMPARE(search.filter(text, std::nullopt), byRule(second, text));
        // Whatever was still under way for the first list has ended by now.
        Workers::pool()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(ready.size(), 1);
        QCOMPARE(keys.keys.size(), second.size());
        for (const VaultDocument& d : second)
            QVERIFY(keys.keys.contains(d.id));
    }
};

QTEST_GUILESS_MAIN(VaultSearchTest)
#include "VaultSearchTest.moc"
