#include "model/VaultDocument.h"
#include "model/VaultFolder.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace zered;

namespace {
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

const QByteArray kMinimalDocument = R"({
    "id": "0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d",
    "user_id": "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF",
    "title": "Plan",
    "category": "note",
    "tags": [],
    "created_at": "2026-05-01T10:00:00.123456+00:00",
    "updated_at": "2026-05-01T12:30:00+02:00"
})";

QJsonObject withValue(const QByteArray& base, const QString& key, const QJsonValue& value)
{
    QJsonObject o = parse(base);
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    return o;
}
} // namespace

class VaultRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void categoryTable()
    {
        const auto all = VaultCategory::allCases();
        QCOMPARE(all.size(), 12);
        QCOMPARE(all.first(), VaultCategory::Uncategorized);
        QCOMPARE(all.last(), VaultCategory::Template);
        QStringList raws;
        for (VaultCategory c : all) {
            raws.append(c.toRaw());
            QCOMPARE(VaultCategory::fromRaw(c.toRaw()), std::optional<VaultCategory>(c));
        }
        QCOMPARE(raws.join(','), QStringLiteral("uncategorized,note,insight,document,image,code,"
                                                "finance,project,research,personal,reference,"
                                                "template"));
        QCOMPARE(VaultCategory(VaultCategory::Uncategorized).colorHex(), QStringLiteral("#8E8E93"));
        QCOMPARE(VaultCategory(VaultCategory::Reference).colorHex(), QStringLiteral("#FFB082"));
        QCOMPARE(VaultCategory(VaultCategory::Code).iconName(),
                 QStringLiteral("chevron.left.forwardslash.chevron.right"));
        QCOMPARE(VaultCategory(VaultCategory::Image).emoji().toUcs4(),
                 (QList<uint>{0x1F5BC, 0xFE0F}));
        QCOMPARE(VaultCategory(VaultCategory::Template).emoji().toUcs4(), (QList<uint>{0x2728}));
        QCOMPARE(VaultCategory(VaultCategory::Personal).displayName(), QStringLiteral("Personal"));
        for (const char* bad : {"Note", "notes", " note", ""})
            QVERIFY(!VaultCategory::fromRaw(QString::fromLatin1(bad)));
    }

    void minimalDocumentRoundTrip()
    {
        QString error;
        const auto doc =
            VaultDocument::fromJson(parse(kMinimalDocument), DateCoding::Backend, &error);
        QVERIFY2(doc, qPrintable(error));
        QCOMPARE(doc->category, VaultCategory::Note);
        QCOMPARE(doc->categoryColorHex(), QStringLiteral("#D4FF3A"));
        QVERIFY(doc->tags.isEmpty());
        QVERIFY(!doc->folderId && !doc->interactiveElements && !doc->fileSizeKb);
        QCOMPARE(doc->createdAt, QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0, 123), Qt::UTC));
        QCOMPARE(doc->updatedAt, QDateTime(QDate(2026, 5, 1), QTime(10, 30), Qt::UTC));

        const QJsonObject out = doc->toJson();
        QStringList keys = out.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"category", "created_at", "id", "tags", "title", "updated_at",
                                    "user_id"}));
        QCOMPARE(out.value("id").toString(),
                 QStringLiteral("0C7E6A4E-1B2F-4A8E-9C3D-5E6F7A8B9C0D"));
        QCOMPARE(out.value("created_at").toString(), QStringLiteral("2026-05-01T10:00:00.123Z"));
    }

    void fullDocumentRoundTrip()
    {
        VaultDocument doc;
        doc.id = QUuid::createUuid();
        doc.userId = QUuid::createUuid();
        doc.title = QStringLiteral("T");
        doc.contentText = QStringLiteral("body");
        doc.fileUrl = doc.filePath = doc.mimeType = doc.language = doc.source = doc.imageCaption =
            doc.thumbnailUrl = doc.renderType = doc.renderData = QStringLiteral("x");
        doc.fileSizeKb = 5000000000LL;
        doc.pageCount = 3;
        doc.wordCount = 0;
        doc.category = VaultCategory::Template;
        doc.tags = {"a", "b"};
        InteractiveElement slider{
            "q0", InteractiveElementType::Slider, "Len", {}, 0, 10, 1, QStringLiteral("w")};
        doc.interactiveElements = QList<InteractiveElement>{slider};
        doc.interactiveResponses = InteractiveResponse::withEmptyMaps();
        doc.folderId = QUuid::createUuid();
        doc.createdAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
        doc.updatedAt = doc.createdAt.addDays(1);

        const QByteArray text = QJsonDocument(doc.toJson()).toJson();
        const auto back = VaultDocument::fromJson(QJsonDocument::fromJson(text).object());
        QVERIFY(back);
        QCOMPARE(back->toJson(), doc.toJson());
        QCOMPARE(back->fileSizeKb, doc.fileSizeKb);
        QCOMPARE(back->interactiveResponses, doc.interactiveResponses);
        QVERIFY(back->isTemplate());
    }

    void documentDecoding_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // Undefined: key removed
        QTest::addColumn<bool>("decodes");
        QTest::newRow("missing tags") << "tags" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("tags with a number")
            << "tags" << QJsonValue(QJsonArray{QJsonValue("a"), QJsonValue(1)}) << false;
        QTest::newRow("capitalised category") << "category" << QJsonValue("Note") << false;
        QTest::newRow("plural category") << "category" << QJsonValue("notes") << false;
        QTest::newRow("folder null") << "folder_id" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("folder lower-case uuid")
            << "folder_id" << QJsonValue("0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d") << true;
        QTest::newRow("folder malformed") << "folder_id" << QJsonValue("not-a-uuid") << false;
        QTest::newRow("braced id")
            << "id" << QJsonValue("{0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d}") << false;
        QTest::newRow("title null") << "title" << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("size as text") << "file_size_kb" << QJsonValue("12") << false;
        QTest::newRow("size fractional") << "file_size_kb" << QJsonValue(1.5) << false;
        QTest::newRow("size whole double") << "file_size_kb" << QJsonValue(12.0) << true;
        QTest::newRow("content null") << "content_text" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("content number") << "content_text" << QJsonValue(3) << false;
        QTest::newRow("unreadable date") << "created_at" << QJsonValue("yesterday") << false;
        QTest::newRow("date without zone")
            << "created_at" << QJsonValue("2026-05-01 10:00:00") << true;
        QTest::newRow("bad element type")
            << "interactive_elements"
            << QJsonValue(QJsonArray{QJsonObject{{"id", "q"}, {"type", "radio"}, {"label", "l"}}})
            << false;
        QTest::newRow("responses with a wrong value")
            << "interactive_responses"
            << QJsonValue(QJsonObject{{"toggleValues", QJsonObject{{"q0", "yes"}}}}) << false;
        QTest::newRow("unknown key ignored") << "extra" << QJsonValue(1) << true;
    }

    void documentDecoding()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QString error;
        const auto doc = VaultDocument::fromJson(withValue(kMinimalDocument, key, value),
                                                 DateCoding::Backend, &error);
        QCOMPARE(doc.has_value(), decodes);
        if (!decodes)
            QVERIFY2(error.contains(key), qPrintable(error));
    }

    void folder()
    {
        const QByteArray row = R"({"id":"0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d",
            "user_id":"a1b2c3d4-e5f6-4711-8899-aabbccddeeff","name":"Work","parent_id":null,
            "created_at":"2026-05-01T10:00:00Z"})";
        const auto f = VaultFolder::fromJson(parse(row));
        QVERIFY(f);
        QVERIFY(!f->parentId);
        QVERIFY(!f->toJson().contains("parent_id"));
        QCOMPARE(VaultFolder::fromJson(f->toJson()), f);

        VaultFolder renamed = *f;
        renamed.name = QStringLiteral("Home");
        QVERIFY(renamed != *f);
        VaultFolder nested = *f;
        nested.parentId = QUuid();
        QVERIFY(nested != *f);
        QVERIFY(qHash(nested) != qHash(*f));
        QCOMPARE(qHash(*f), qHash(VaultFolder(*f)));

        QVERIFY(!VaultFolder::fromJson(withValue(row, "name", QJsonValue::Undefined)));
    }
};

QTEST_GUILESS_MAIN(VaultRecordsTest)
#include "VaultRecordsTest.moc"
