#include "model/PermissionRequest.h"
#include "model/SensitiveMemoryItem.h"
#include "support/RecordPrinters.h"

#include <QJsonDocument>
#include <QTest>

using namespace zered;

namespace {
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

const QByteArray kRow = R"({"id":"0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d",
    "user_id":"a1b2c3d4-e5f6-4711-8899-aabbccddeeff","key_name":"OPENAI_KEY","reason":null,
    "status":"pending","created_at":"2026-05-01T10:00:00.123456+00:00","resolved_at":null})";

const QByteArray kItem = R"({"id":"0C7E6A4E-1B2F-4A8E-9C3D-5E6F7A8B9C0D","keyName":"OPENAI_KEY",
    "category":"api","secureValue":"sk-secret","createdAt":0,"isSyncedToIndex":false})";
} // namespace

class SecureDataRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pendingRow()
    {
        const auto r = PermissionRequest::fromJson(parse(kRow));
        QVERIFY(r);
        QCOMPARE(r->status, PermissionStatus::Pending);
        QVERIFY(!r->reason && !r->resolvedAt);
        QCOMPARE(r->createdAt, QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0, 123), Qt::UTC));
        QCOMPARE(PermissionRequest::fromJson(r->toJson()), r);
        QVERIFY(!r->toJson().contains("resolved_at"));

        PermissionRequest resolved = *r;
        resolved.resolvedAt = r->createdAt;
        QVERIFY(resolved != *r);
    }

    void rowFailures_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("unknown status") << "status" << QJsonValue("approved");
        QTest::newRow("status case") << "status" << QJsonValue("Granted");
        QTest::newRow("missing key name") << "key_name" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("unreadable time") << "created_at" << QJsonValue("2026-13-01T00:00:00Z");
        QTest::newRow("resolved time unreadable") << "resolved_at" << QJsonValue("soon");
        QTest::newRow("reason number") << "reason" << QJsonValue(4);
    }

    void rowFailures()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject row = parse(kRow);
        if (value.isUndefined())
            row.remove(key);
        else
            row.insert(key, value);
        QVERIFY(!PermissionRequest::fromJson(row));
    }

    void keychainPayload_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("as stored") << "keyName" << QJsonValue("OPENAI_KEY") << true;
        QTest::newRow("no description")
            << "description" << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("no sync flag")
            << "isSyncedToIndex" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("date as text") << "createdAt" << QJsonValue("2026-05-01T10:00:00Z") << false;
        QTest::newRow("date beyond any calendar") << "createdAt" << QJsonValue(1e300) << false;
        QTest::newRow("fractional seconds") << "createdAt" << QJsonValue(1.25) << true;
    }

    void keychainPayload()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject payload = parse(kItem);
        if (value.isUndefined())
            payload.remove(key);
        else
            payload.insert(key, value);
        QString error;
        const auto item = SensitiveMemoryItem::fromJson(payload, &error);
        QCOMPARE(item.has_value(), decodes);
        QVERIFY(!error.contains("sk-secret"));
    }

    void referenceDate()
    {
        const auto item = SensitiveMemoryItem::fromJson(parse(kItem));
        QVERIFY(item);
        QCOMPARE(item->createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        SensitiveMemoryItem later = *item;
        later.createdAt = item->createdAt.addMSecs(1500);
        later.description = QStringLiteral("d");
        const QJsonObject json = later.toJson();
        QCOMPARE(json.value("createdAt").toDouble(), 1.5);
        QCOMPARE(SensitiveMemoryItem::fromJson(json)->createdAt, later.createdAt);
        QVERIFY(!item->toJson().contains("description"));
    }
};

QTEST_GUILESS_MAIN(SecureDataRecordsTest)
#include "SecureDataRecordsTest.moc"
