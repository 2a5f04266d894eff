#include "../../support/FakeSecretItemSource.h"
#include "../../support/RecordingBackend.h"

#include "platform/secrets/CoffreFortStore.h"

#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::FakeSecretItemSource;

class CoffreFortStoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row: the items in the keyring's order, and the key names read back.
    void loadAll_data()
    {
        using Item = FakeSecretItemSource;
        QTest::addColumn<QList<QByteArray>>("items");
        QTest::addColumn<QStringList>("expected");

        auto data = [](const QJsonObject& o) {
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        auto without = [&](const char* key) {
            QJsonObject o = Item::item("B", "b");
            o.remove(QLatin1String(key));
            return data(o);
        };
        QJsonObject isoDate = Item::item("B", "b");
        isoDate.insert("createdAt", "2026-05-01T10:00:00Z");

        QTest::newRow("nothing stored") << QList<QByteArray>{} << QStringList{};
        QTest::newRow("second of three not JSON")
            << QList<QByteArray>{data(Item::item("A", "a")), "not json", data(Item::item("C", "c"))}
            << QStringList{"A", "C"};
        QTest::newRow("JSON but not an object")
            << QList<QByteArray>{"[1,2]", data(Item::item("C", "c"))} << QStringList{"C"};
        QTest::newRow("no isSyncedToIndex")
            << QList<QByteArray>{without("isSyncedToIndex")} << QStringList{};
        QTest::newRow("no secureValue")
            << QList<QByteArray>{without("secureValue")} << QStringList{};
        QTest::newRow("no description")
            << QList<QByteArray>{without("description")} << QStringList{"B"};
        QTest::newRow("ISO createdAt") << QList<QByteArray>{data(isoDate)} << QStringList{};
        QTest::newRow("same key name twice")
            << QList<QByteArray>{data(Item::item("K", "first")), data(Item::item("K", "second"))}
            << QStringList{"K", "K"};
    }

    void loadAll()
    {
        QFETCH(QList<QByteArray>, items);
        QFETCH(QStringList, expected);
        FakeSecretItemSource source;
        source.items = items;
        CoffreFortStore store(QStringLiteral("com.example.test"), source);

        const QList<SensitiveMemoryItem> loaded = awaitTask(store.loadAll());
        QStringList names;
        for (const SensitiveMemoryItem& item : loaded)
            names.append(item.keyName);
        QCOMPARE(names, expected);
        QCOMPARE(source.askedService, QString("com.example.test"));
    }

    void readsValuesInOrderAndDescriptionMayBeAbsent()
    {
        FakeSecretItemSource source;
        source.add("K", "first");
        QJsonObject second = FakeSecretItemSource::item("K", "second");
        second.remove("description");
        second.insert("createdAt", 1.5);
        source.add(second);
        CoffreFortStore store(CoffreFortStore::defaultService, source);

        const QList<SensitiveMemoryItem> loaded = awaitTask(store.loadAll());
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.at(0).secureValue, QString("first"));
        QCOMPARE(loaded.at(0).description, std::optional<QString>("a key"));
        QCOMPARE(loaded.at(1).secureValue, QString("second"));
        QCOMPARE(loaded.at(1).description, std::nullopt);
        QCOMPARE(loaded.at(1).createdAt,
                 QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC));
        QCOMPARE(source.askedService, QString("com.zivuvivu.RudivUD.VodudeRure"));
    }

    void keyringFailureCarriesItsCode()
    {
        FakeSecretItemSource source;
        source.add("K", "v");
        source.errorCode = 2;
        CoffreFortStore store(CoffreFortStore::defaultService, source);
        try {
            awaitTask(store.loadAll());
            QFAIL("a failing keyring must throw");
        } catch (const CoffreFortStore::KeychainError& error) {
            QCOMPARE(error.status(), 2);
        }
        // Every call asks the keyring afresh.
        source.errorCode.reset();
        QCOMPARE(awaitTask(store.loadAll()).size(), 1);
        QCOMPARE(source.reads, 2);
    }
};

QTEST_GUILESS_MAIN(CoffreFortStoreTest)
#include "CoffreFortStoreTest.moc"
