#include "model/ChatHistoryItem.h"
#include "model/ChatMessage.h"
#include "model/ThinkingPhase.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace zered;

namespace {
const QByteArray kMessage = R"({"id":"0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d","text":"hi",
    "sender":"user","timestamp":"2026-05-01T10:00:00Z"})";

QJsonObject with(const QString& key, const QJsonValue& value)
{
    QJsonObject o = QJsonDocument::fromJson(kMessage).object();
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    return o;
}
} // namespace

class ChatRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rawValues()
    {
        QCOMPARE(ThinkingPhase(ThinkingPhase::ContextAgent).toRaw(),
                 QStringLiteral("context_agent"));
        QCOMPARE(ThinkingPhase::fromRaw(u"prompt_agent"),
                 std::optional<ThinkingPhase>(ThinkingPhase::PromptAgent));
        QCOMPARE(ThinkingPhase::allCases().size(), 3);
        QVERIFY(!ThinkingPhase::fromRaw(u"LLM"));
        QVERIFY(!MessageSender::fromRaw(u"User"));
        QCOMPARE(MessageSender::fromRaw(u"assistant"),
                 std::optional<MessageSender>(MessageSender::Assistant));
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("as is") << "text" << QJsonValue("hi") << true;
        QTest::newRow("sender unknown") << "sender" << QJsonValue("bot") << false;
        QTest::newRow("sender capitalised") << "sender" << QJsonValue("User") << false;
        QTest::newRow("sender missing") << "sender" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("timestamp as number") << "timestamp" << QJsonValue(0) << false;
        QTest::newRow("timestamp with fraction and offset")
            << "timestamp" << QJsonValue("2026-05-01T12:00:00.5+02:00") << true;
        QTest::newRow("submitted null")
            << "isInteractionSubmitted" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("submitted as text")
            << "isInteractionSubmitted" << QJsonValue("true") << false;
        QTest::newRow("mentions upper-case")
            << "mentionedDocumentIds"
            << QJsonValue(QJsonArray{"A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF"}) << true;
        QTest::newRow("mention malformed")
            << "mentionedDocumentIds" << QJsonValue(QJsonArray{"A1B2"}) << false;
        QTest::newRow("render data number") << "renderData" << QJsonValue(1) << false;
        QTest::newRow("elements with bad type")
            << "interactiveElements"
            << QJsonValue(QJsonArray{QJsonObject{{"id", "q"}, {"type", "x"}, {"label", "l"}}})
            << false;
    }

    void decoding()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QCOMPARE(ChatMessage::fromJson(with(key, value)).has_value(), decodes);
    }

    void absentAndFalseDiffer()
    {
        const auto absent = ChatMessage::fromJson(with("isInteractionSubmitted", QJsonValue::Null));
        const auto no = ChatMessage::fromJson(with("isInteractionSubmitted", false));
        QVERIFY(absent && no);
        QVERIFY(!absent->isInteractionSubmitted);
        QVERIFY(*absent != *no);
        QStringList keys = absent->toJson().keys();
        QCOMPARE(keys, (QStringList{"id", "sender", "text", "timestamp"}));
        QCOMPARE(absent->toJson().value("id").toString(),
                 QStringLiteral("0C7E6A4E-1B2F-4A8E-9C3D-5E6F7A8B9C0D"));
    }

    void roundTripPerCoding_data()
    {
        QTest::addColumn<DateCoding>("coding");
        QTest::addColumn<bool>("keepsMilliseconds");
        QTest::newRow("backend") << DateCoding::Backend << true;
        QTest::newRow("reference seconds") << DateCoding::ReferenceSeconds << true;
        QTest::newRow("iso seconds drops fractions") << DateCoding::IsoSeconds << false;
    }

    void roundTripPerCoding()
    {
        QFETCH(DateCoding, coding);
        QFETCH(bool, keepsMilliseconds);
        ChatMessage m;
        m.id = QUuid::createUuid();
        m.text = QStringLiteral("answer");
        m.sender = MessageSender::Assistant;
        m.timestamp = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6, 789), Qt::UTC);
        m.mentionedDocumentIds = QList<QUuid>{QUuid::createUuid()};
        m.interactiveElements = QList<InteractiveElement>{
            {"q0", InteractiveElementType::Toggle, "On", {}, {}, {}, {}, {}}};
        m.interactiveResponses = InteractiveResponse::withEmptyMaps();
        m.isInteractionSubmitted = false;
        m.renderType = QStringLiteral("summary");
        m.renderData = QString();

        const QByteArray text = QJsonDocument(m.toJson(coding)).toJson();
        const auto back = ChatMessage::fromJson(QJsonDocument::fromJson(text).object(), coding);
        QVERIFY(back);
        QCOMPARE(*back == m, keepsMilliseconds);
        ChatMessage truncated = m;
        truncated.timestamp = m.timestamp.addMSecs(-789);
        QCOMPARE(*back == truncated, !keepsMilliseconds);
    }

    void historyItem()
    {
        const ChatHistoryItem a{QUuid::createUuid(), "T",
                                QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
        ChatHistoryItem b = a;
        b.lastUpdated = a.lastUpdated.addMSecs(1);
        QVERIFY(a != b);
        QCOMPARE(ChatHistoryItem::fromJson(a.toJson()), a);
        QCOMPARE(a.toJson().value("lastUpdated").toString(),
                 QStringLiteral("2026-01-01T00:00:00Z"));
        QJsonObject noTitle = a.toJson();
        noTitle.remove("title");
        QVERIFY(!ChatHistoryItem::fromJson(noTitle));
    }
};

QTEST_GUILESS_MAIN(ChatRecordsTest)
#include "ChatRecordsTest.moc"
