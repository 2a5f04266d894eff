// The main window's chat engine against the recording backend: what a typed message and a form's
// answers send, how the streamed reply becomes the assistant message (text, clarity, documents
// used, component, copy), the error messages, and the progress phases while a reply streams.

#include "ChatModelFixture.h"

#include "model/Uuids.h"
#include "platform/Log.h"
#include "platform/SignInTicket.h"
#include "platform/supabase/RealtimeChannel.h"
#include "platform/supabase/RealtimeClient.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using namespace std::chrono_literals;
using zered::testsupport::RecordingBackend;

Q_DECLARE_METATYPE(QList<QByteArray>)
Q_DECLARE_METATYPE(QList<zered::VaultDocument>)
Q_DECLARE_METATYPE(zered::testsupport::RecordingBackend::Reply)
Q_DECLARE_METATYPE(QList<zered::InteractiveElement>)
Q_DECLARE_METATYPE(zered::InteractiveResponse)

namespace {

const QUuid user = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid usedA = QUuid::fromString(QStringLiteral("5b6e1a62-6c55-4d6c-9f7e-0d5a3a6f1e21"));
const QString webhook = QStringLiteral("/webhook/prompt-token");
const QString messagesPath = QStringLiteral("/rest/v1/messages");

RecordingBackend::Reply streamed(const QList<QByteArray>& chunks, int status = 200, int gapMs = 20)
{
    RecordingBackend::Reply reply;
    reply.status = status;
    reply.contentType = "application/x-ndjson";
    for (const QByteArray& chunk : chunks)
        reply.parts.append({gapMs, chunk});
    return reply;
}

InteractiveElement question(const QString& id, const QString& type, const QString& label)
{
    return *InteractiveElement::fromJson(QJsonObject{{"id", id}, {"type", type}, {"label", label}});
}

VaultDocument document(const char* id, const QString& title, VaultCategory category,
                       std::optional<QString> content)
{
    VaultDocument d;
    d.id = QUuid::fromString(QLatin1String(id));
    d.userId = user;
    d.title = title;
    d.category = category;
    d.contentText = std::move(content);
    return d;
}

} // namespace

class ChatEngineTest : public QObject, private zered::testsupport::ChatModelFixture
{
    Q_OBJECT

private:
    QStringList copies;
    QUuid conversation;
    std::optional<QUuid> signedInAs;

    void open(const QString& title = ChatViewModel::newConversationTitle)
    {
        conversation = QUuid::createUuid();
        model->setHistory({ChatHistoryItem{conversation, title,
                                           QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC)}});
        model->setCurrentConversationId(conversation);
    }
    void signIn()
    {
        backend->script("GET", "/rest/v1/vault_documents", 200, QJsonArray{});
        model->setUserId(user);
        signedInAs = user;
    }
    // The reply has been handled and its status channel left and removed.
    bool replyDone() const
    {
        return !model->isLoading() && !model->statusTask() && !remote->statusChannel() &&
               client->realtime().channels().isEmpty();
    }
    QJsonObject sentBody(int index = 0) const
    {
        const auto sent = backend->requestsTo("POST", webhook);
        return index < sent.size() ? sent[index].json().toObject() : QJsonObject{};
    }
    std::optional<ChatMessage> storedLast() const
    {
        for (const ConversationRecord& r : store->loadAll(signedInAs)) {
            if (r.id == conversation && !r.messages.isEmpty())
                return r.messages.last();
        }
        return std::nullopt;
    }
    static QString topic(const QUuid& id)
    {
        return "realtime:" + SupabaseConversationService::statusChannelName(id);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startServices());
        client->realtime().setJoinTimeout(2s);
        model->setPromptWebhookUrl(backend->url().resolved(QUrl(webhook)));
        copies.clear();
        signedInAs.reset();
        model->setCopyReply([this](const QString& text) { copies.append(text); });
        backend->script("POST", "/rest/v1/conversations", 201, QJsonArray{});
        backend->script("POST", messagesPath, 201, QJsonArray{});
        backend->script("POST", "/functions/v1/generate-embedding", 200,
                        QJsonObject{{"embedding", QJsonArray{0.5, 0.25}}});
    }
    void cleanup() { stopServices(); }

    void typedMessageBody_data()
    {
        QTest::addColumn<QList<VaultDocument>>("mentioned");
        QTest::addColumn<QString>("argument"); // null: none given
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("storedLanguage"); // null: nothing stored
        QTest::addColumn<QJsonObject>("extra");      // keys besides the five always sent
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("language");

        const VaultDocument templ =
            document("{11111111-0000-4000-8000-000000000001}", "Mail", VaultCategory::Template,
                     QStringLiteral("Dear {name}"));
        const VaultDocument emptyTempl = document("{11111111-0000-4000-8000-000000000002}", "Blank",
                                                  VaultCategory::Template, QString());
        const VaultDocument note = document("{11111111-0000-4000-8000-000000000003}", "Notes",
                                            VaultCategory::Note, QStringLiteral("Lyon in May"));
        const VaultDocument pdf = document("{11111111-0000-4000-8000-000000000004}", "Report",
                                           VaultCategory::Document, std::nullopt);
        const QString typed = QStringLiteral("Plan the offsite");
        const QString lowerUser = Uuids::lower(user);

        QTest::newRow("no mention, signed out, nothing stored")
            << QList<VaultDocument>{} << QString() << false << QString() << QJsonObject{} << typed
            << "anonymous"
            << "en";
        QTest::newRow("template with text goes as a template")
            << QList<VaultDocument>{templ} << QString() << true << "fr"
            << QJsonObject{{"templates",
                            QJsonArray{QJsonObject{{"title", "Mail"}, {"content", "Dear {name}"}}}}}
            << typed << lowerUser << "fr";
        QTest::newRow("template without text goes by id")
            << QList<VaultDocument>{emptyTempl} << QString() << true << "en"
            << QJsonObject{{"mentioned_documents",
                            QJsonArray{"11111111-0000-4000-8000-000000000002"}}}
            << typed << lowerUser << "en";
        QTest::newRow("note with text goes with its text")
            << QList<VaultDocument>{note} << QString() << true << QString()
            << QJsonObject{{"mentioned_documents_content",
                            QJsonArray{QJsonObject{{"id", "11111111-0000-4000-8000-000000000003"},
                                                   {"title", "Notes"},
                                                   {"content", "Lyon in May"}}}}}
            << typed << lowerUser << "en";
        QTest::newRow("document without text goes by id, in order")
            << QList<VaultDocument>{pdf, emptyTempl} << QString() << false << QString()
            << QJsonObject{{"mentioned_documents",
                            QJsonArray{"11111111-0000-4000-8000-000000000004",
                                       "11111111-0000-4000-8000-000000000002"}}}
            << typed << "anonymous"
            << "en";
        QTest::newRow("text argument replaces only the message")
            << QList<VaultDocument>{} << QStringLiteral("Rewritten") << true << QString()
            << QJsonObject{} << "Rewritten" << lowerUser << "en";
    }
    void typedMessageBody()
    {
        QFETCH(QList<VaultDocument>, mentioned);
        QFETCH(QString, argument);
        QFETCH(bool, signedIn);
        QFETCH(QString, storedLanguage);
        QFETCH(QJsonObject, extra);
        QFETCH(QString, message);
        QFETCH(QString, userId);
        QFETCH(QString, language);
        if (signedIn)
            signIn();
        if (!storedLanguage.isNull())
            settings->setValue(QString::fromLatin1(SettingsKey::language), storedLanguage);
        backend->script("POST", webhook, streamed({R"({"message":"ok"})"}));
        open();
        model->setSelectedResponseMode(ResponseMode::Deep);
        model->setInputText("  Plan the offsite \n");
        model->setSelectedDocuments(mentioned);
        model->sendMessage(argument.isNull() ? std::nullopt : std::optional(argument));
        QTRY_VERIFY(replyDone());

        QJsonObject expected{{"message", message},
                             {"userId", userId},
                             {"conversationId", Uuids::lower(conversation)},
                             {"response_mode", "deep"},
                             {"language", language}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            expected.insert(it.key(), it.value());
        QCOMPARE(sentBody(), expected);
        const auto request = backend->requestsTo("POST", webhook).first();
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("accept-language"), QByteArray("*"));
        QVERIFY(!request.body.contains('\n'));

        // The user message and the title always use the composer's text.
        const ChatMessage sent = model->messages().first();
        QCOMPARE(sent.text, QStringLiteral("Plan the offsite"));
        QCOMPARE(sent.sender, MessageSender::User);
        std::optional<QList<QUuid>> ids;
        for (const VaultDocument& d : mentioned)
            ids = ids.value_or(QList<QUuid>{}) << d.id;
        QCOMPARE(sent.mentionedDocumentIds, ids);
        QCOMPARE(model->history().first().title, QStringLiteral("Plan the offsite"));
        // Signed in, the user message and the reply are stored in the backend.
        QTRY_COMPARE(backend->requestsTo("POST", messagesPath).size(), signedIn ? 2 : 0);
    }

    void sendingShowsTheReplyInProgress()
    {
        backend->script("POST", webhook,
                        streamed({R"({"message":"late"})"}, 200, RecordingBackend::held));
        open();
        model->setInputText(
            QStringLiteral("A title that is much longer than forty characters, surely"));
        model->setSelectedDocuments({document("{11111111-0000-4000-8000-000000000009}", "N",
                                              VaultCategory::Note, QStringLiteral("x"))});
        model->setIsShowingDocumentSuggestions(true);
        model->sendMessage();
        QVERIFY(model->inputText().isEmpty());
        QVERIFY(model->selectedDocuments().isEmpty());
        QVERIFY(!model->isShowingDocumentSuggestions());
        QVERIFY(model->isLoading());
        QCOMPARE(model->thinkingPhase(), std::optional(ThinkingPhase(ThinkingPhase::ContextAgent)));
        QCOMPARE(model->messages().size(), 1);
        QCOMPARE(model->history().first().title,
                 QStringLiteral("A title that is much longer than forty c"));
        QCOMPARE(storedLast()->text, model->messages().first().text);
        QTRY_COMPARE(backend->requestsTo("POST", webhook).size(), 1);
        backend->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(replyDone(), 10000);
        QCOMPARE(model->messages().size(), 2);
    }

    void namedConversationKeepsItsTitle()
    {
        backend->script("POST", webhook, streamed({R"({"message":"ok"})"}));
        open(QStringLiteral("Trip"));
        const QDateTime before = model->history().first().lastUpdated;
        model->setInputText(QStringLiteral("Another message"));
        model->sendMessage();
        QCOMPARE(model->history().first().title, QStringLiteral("Trip"));
        QVERIFY(model->history().first().lastUpdated > before); // the local save's time
        QTRY_VERIFY(replyDone());
    }

    void nothingIsSent_data()
    {
        QTest::addColumn<QString>("composer");
        QTest::addColumn<bool>("conversationOpen");
        QTest::newRow("blank composer") << " \n\t " << true;
        QTest::newRow("no open conversation") << "Hello" << false;
    }
    void nothingIsSent()
    {
        QFETCH(QString, composer);
        QFETCH(bool, conversationOpen);
        if (conversationOpen)
            open();
        const QList<VaultDocument> mentioned{
            document("{11111111-0000-4000-8000-000000000005}", "N", VaultCategory::Note, {})};
        model->setInputText(composer);
        model->setSelectedDocuments(mentioned);
        model->sendMessage(QStringLiteral("argument"));
        QCOMPARE(model->inputText(), composer);
        QCOMPARE(model->selectedDocuments().size(), 1);
        QVERIFY(model->messages().isEmpty() && !model->isLoading() && !model->thinkingPhase());
        QTest::qWait(100);
        QVERIFY(backend->requests().isEmpty());
    }

    void reply_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("clarity");
        QTest::addColumn<QList<QUuid>>("used");
        QTest::addColumn<QString>("renderType"); // null: none
        QTest::addColumn<QString>("renderData"); // null: none
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("copied");
        const QString rendering = ChatViewModel::renderingComponentText;
        const QByteArray a = Uuids::lower(usedA).toUtf8();

        QTest::newRow("one object with a message")
            << QList<QByteArray>{R"({"message":"Prompt ready","status":"success"})"
                                 "\n"}
            << "Prompt ready" << 0.0 << QList<QUuid>{} << QString() << QString() << 0 << true;
        QTest::newRow("pretty-printed object over parts")
            << QList<QByteArray>{"{\n  \"output\": \"Multi", " line\",\n",
                                 "  \"clarity_score\": 72\n}\n"}
            << "Multi line" << 0.72 << QList<QUuid>{} << QString() << QString() << 0 << true;
        QTest::newRow("CR LF lines")
            << QList<QByteArray>{"{\"message\":\r\n", "\"crlf\"}\r\n"} << "crlf" << 0.0
            << QList<QUuid>{} << QString() << QString() << 0 << true;
        QTest::newRow("two objects on a line, the later message wins")
            << QList<QByteArray>{R"({"message":"first"} {"message":"second"})"
                                 "\n"}
            << "second" << 0.0 << QList<QUuid>{} << QString() << QString() << 0 << true;
        QTest::newRow("clarity tag with blanks and percent")
            << QList<QByteArray>{R"({"message":"Done <clarity_score> 85% </clarity_score>"})"}
            << "Done <clarity_score> 85% </clarity_score>" << 0.85 << QList<QUuid>{} << QString()
            << QString() << 0 << true;
        QTest::newRow("the tag overrides clarity_score of its object")
            << QList<
                   QByteArray>{R"({"clarity_score":10,"message":"x <clarity_score>90</clarity_score>"})"}
            << "x <clarity_score>90</clarity_score>" << 0.9 << QList<QUuid>{} << QString()
            << QString() << 0 << true;
        QTest::newRow("a tag around a word changes nothing")
            << QList<
                   QByteArray>{R"({"clarity_score":40,"message":"<clarity_score>high</clarity_score>"})"}
            << "<clarity_score>high</clarity_score>" << 0.4 << QList<QUuid>{} << QString()
            << QString() << 0 << true;
        QTest::newRow("message holding an object")
            << QList<QByteArray>{"{\"message\":\" "
                                 "{\\\"output\\\":\\\"Inner\\\",\\\"used_documents\\\":[\\\"" +
                                 a + "\\\",\\\"nope\\\"]}\"}\n"}
            << "Inner" << 0.0 << QList<QUuid>{usedA} << QString() << QString() << 0 << true;
        QTest::newRow("message that only looks like JSON")
            << QList<QByteArray>{"{\"message\":\"{not json\"}"} << "{not json" << 0.0
            << QList<QUuid>{} << QString() << QString() << 0 << true;
        QTest::newRow("question form from bulleted lines")
            << QList<
                   QByteArray>{R"({"status":"question","message":"Details:\n- [TOGGLE] Include examples?\n- [CHOICE:Me, A client] Who is it for?"})"}
            << "Details:\n- [TOGGLE] Include examples?\n- [CHOICE:Me, A client] Who is it for?"
            << 0.0 << QList<QUuid>{} << QString() << QString() << 2 << true;
        QTest::newRow("null, nil and text render types are no component")
            << QList<QByteArray>{R"({"render_type":"text","message":"plain"})",
                                 R"({"render_type":"null"}{"render_type":"nil","data":{"a":1}})"}
            << "plain" << 0.0 << QList<QUuid>{} << QString() << QString() << 0 << true;
        QTest::newRow("a component without text")
            << QList<
                   QByteArray>{R"({"render_type":"prompt_summary","data":{"prompt":"P","b":[1]}})"}
            << rendering << 0.0 << QList<QUuid>{} << "prompt_summary"
            << R"({"b":[1],"prompt":"P"})" << 0 << false;
        QTest::newRow("a component with text is not copied")
            << QList<QByteArray>{R"({"render_type":"chart","message":"See the chart"})"}
            << "See the chart" << 0.0 << QList<QUuid>{} << "chart" << QString() << 0 << false;
        QTest::newRow("list around an object on one line, bracket dropped")
            << QList<QByteArray>{R"([{"output":"From a list"}])"} << "From a list" << 0.0
            << QList<QUuid>{} << QString() << QString() << 0 << true;
        QTest::newRow("plain text body")
            << QList<QByteArray>{"Here is your prompt\n"} << rendering << 0.0 << QList<QUuid>{}
            << QString() << QString() << 0 << false;
        QTest::newRow("invalid used documents keep the earlier ones")
            << QList<QByteArray>{"{\"message\":\"m\",\"used_documents\":[\"" + a + "\"]}\n",
                                 R"({"used_documents":["bad","also bad"]})"}
            << "m" << 0.0 << QList<QUuid>{usedA} << QString() << QString() << 0 << true;
        QTest::newRow("used documents that are not all texts")
            << QList<QByteArray>{"{\"message\":\"m\",\"used_documents\":[\"" + a + "\",3]}\n"}
            << "m" << 0.0 << QList<QUuid>{} << QString() << QString() << 0 << true;
        QTest::newRow("empty message is kept, not copied")
            << QList<QByteArray>{R"({"message":"","status":"success"})"} << "" << 0.0
            << QList<QUuid>{} << QString() << QString() << 0 << false;
        QTest::newRow("blank message is kept, not copied")
            << QList<QByteArray>{R"({"message":"  \n\t"})"} << "  \n\t" << 0.0 << QList<QUuid>{}
            << QString() << QString() << 0 << false;
        QTest::newRow("unbalanced brace holds the rest back")
            << QList<QByteArray>{"{ broken\n", R"({"message":"never"})"} << rendering << 0.0
            << QList<QUuid>{} << QString() << QString() << 0 << false;
    }
    void reply()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, text);
        QFETCH(double, clarity);
        QFETCH(QList<QUuid>, used);
        QFETCH(QString, renderType);
        QFETCH(QString, renderData);
        QFETCH(int, questions);
        QFETCH(bool, copied);
        backend->script("POST", webhook, streamed(chunks));
        open();
        model->setInputText(QStringLiteral("Write a cover letter"));
        model->sendMessage();
        QTRY_VERIFY(replyDone());

        QCOMPARE(model->messages().size(), 2);
        const ChatMessage answer = model->messages().last();
        QCOMPARE(answer.sender, MessageSender::Assistant);
        QCOMPARE(answer.text, text);
        QCOMPARE(model->clarityScore(), clarity);
        QCOMPARE(answer.mentionedDocumentIds, used.isEmpty() ? std::nullopt : std::optional(used));
        QCOMPARE(answer.renderType, renderType.isNull() ? std::nullopt : std::optional(renderType));
        QCOMPARE(answer.renderData, renderData.isNull() ? std::nullopt : std::optional(renderData));
        QCOMPARE(answer.interactiveElements ? int(answer.interactiveElements->size()) : 0,
                 questions);
        QCOMPARE(answer.interactiveResponses,
                 questions ? std::optional(InteractiveResponse::withEmptyMaps()) : std::nullopt);
        QCOMPARE(answer.isInteractionSubmitted, std::nullopt);
        QCOMPARE(copies, copied ? QStringList{text} : QStringList{});
        QCOMPARE(model->thinkingPhase(), std::nullopt);
        QCOMPARE(storedLast()->text, text);
    }

    void failures_data()
    {
        QTest::addColumn<RecordingBackend::Reply>("reply");
        QTest::addColumn<QString>("address"); // "backend", "closed" or an address
        QTest::addColumn<QString>("text");
        RecordingBackend::Reply cut = streamed({R"({"message":"partial"})"
                                                "\n",
                                                "{\"mess"});
        cut.cutAfterParts = true;
        QTest::newRow("server error ends at the head")
            << streamed({"oops\n", "never read\n"}, 500, 5000) << "backend"
            << QStringLiteral("⚠️ Server error (500)");
        QTest::newRow("body cut part-way")
            << cut << "backend" << QStringLiteral("⚠️ Network error: Connection closed");
        QTest::newRow("body past 16 MiB")
            << streamed({R"({"message":"big"})"
                         "\n",
                         QByteArray(ChatViewModel::maxReplyBytes, ' ')})
            << "backend"
            << QStringLiteral("⚠️ Network error: The answer is larger than 16 MiB.");
        QTest::newRow("no network") << RecordingBackend::Reply{} << "closed"
                                    << QStringLiteral("⚠️ Network error: Connection refused");
        QTest::newRow("no webhook configured")
            << RecordingBackend::Reply{} << ""
            << QStringLiteral(
                   "⚠️ Network error: The request's address is not an absolute http(s) URL.");
    }
    void failures()
    {
        QFETCH(RecordingBackend::Reply, reply);
        QFETCH(QString, address);
        QFETCH(QString, text);
        signIn();
        backend->script("POST", webhook, reply);
        QTcpServer probe;
        if (address == QLatin1String("closed")) {
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            model->setPromptWebhookUrl(
                QUrl(QStringLiteral("http://127.0.0.1:%1/webhook/x").arg(probe.serverPort())));
            probe.close();
        } else if (address != QLatin1String("backend")) {
            model->setPromptWebhookUrl(QUrl(address));
        }
        open();
        model->setInputText(QStringLiteral("Hello"));
        model->sendMessage();
        QVERIFY(model->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(replyDone(), 4000);

        ChatMessage expected = model->messages().last();
        QCOMPARE(expected.text, text);
        QCOMPARE(expected.sender, MessageSender::Assistant);
        expected.id = {};
        expected.timestamp = {};
        ChatMessage bare;
        bare.text = text;
        bare.sender = MessageSender::Assistant;
        QCOMPARE(expected, bare); // every optional field none
        QCOMPARE(model->thinkingPhase(), std::nullopt);
        QCOMPARE(storedLast()->text, text);
        QVERIFY(copies.isEmpty());
        // Only the user message reaches the backend.
        QTRY_VERIFY(!backend->requestsTo("POST", messagesPath).isEmpty());
        QTest::qWait(200);
        const auto stored = backend->requestsTo("POST", messagesPath);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].json().toObject().value("sender").toString(), QStringLiteral("user"));
    }

    void phasesFollowTheConversationWhileTheReplyStreams()
    {
        signIn();
        // The second part waits, so phases can be pushed meanwhile.
        RecordingBackend::Reply slow = streamed({R"({"status":"thinking","clarity_score":40})"
                                                 "\n"},
                                                200, 0);
        slow.parts.append({RecordingBackend::held, R"({"message":"Here","status":"success"})"
                                                   "\n"});
        backend->script("POST", webhook, slow);
        open();
        model->setInputText(QStringLiteral("Write a cover letter for a designer job"));
        model->sendMessage();
        QVERIFY(model->statusTask());
        QTRY_VERIFY(remote->statusChannel() &&
                    remote->statusChannel()->status() == RealtimeChannel::Status::Subscribed);
        // The first line is applied while the rest of the body is still to come.
        QTRY_COMPARE(model->clarityScore(), 0.4);
        QVERIFY(model->isLoading());

        const auto push = [&](const QJsonValue& phase) {
            backend->pushChange(
                topic(conversation),
                QJsonObject{{"type", "UPDATE"},
                            {"schema", "public"},
                            {"table", "conversations"},
                            {"commit_timestamp", "2026-05-01T10:00:00Z"},
                            {"record", QJsonObject{{"id", Uuids::lower(conversation)},
                                                   {"user_id", Uuids::lower(user)},
                                                   {"title", "T"},
                                                   {"last_updated", "2026-05-01T10:00:00Z"},
                                                   {"thinking_phase", phase}}},
                            {"old_record", QJsonObject{}}});
        };
        push(QStringLiteral("prompt_agent"));
        QTRY_COMPARE(model->thinkingPhase(),
                     std::optional(ThinkingPhase(ThinkingPhase::PromptAgent)));
        push(QJsonValue());
        QTRY_COMPARE(model->thinkingPhase(), std::nullopt);
        push(QStringLiteral("llm"));
        QTRY_COMPARE(model->thinkingPhase(), std::optional(ThinkingPhase(ThinkingPhase::Llm)));

        // Once the reply is handled the follower stops and the channel is left.
        backend->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(replyDone(), 10000);
        QCOMPARE(model->messages().last().text, QStringLiteral("Here"));
        QCOMPARE(model->thinkingPhase(), std::nullopt);
        QTRY_VERIFY(!backend->realtimeMessages("phx_leave").isEmpty());
        QCOMPARE(backend->realtimeMessages("phx_leave").last().value("topic").toString(),
                 topic(conversation));
        push(QStringLiteral("prompt_agent"));
        QTest::qWait(200);
        QCOMPARE(model->thinkingPhase(), std::nullopt);
    }

    // The reply ends after the model has gone, or after its user left (the model of the window
    // that goes with them still there): nothing is shown, written or copied, and the status
    // channel the reply followed is left all the same.
    void replyEndsAfterItsUserLeft_data()
    {
        QTest::addColumn<bool>("modelGone");
        QTest::newRow("model gone") << true;
        QTest::newRow("user signed out") << false;
    }
    void replyEndsAfterItsUserLeft()
    {
        QFETCH(bool, modelGone);
        // The window's sign-in, as the sign-in model tells it.
        struct WindowSignIn final : SignedInSession
        {
            SignInTicket now{QUuid::createUuid(), 1};
            SignInTicket signInTicket() const override { return now; }
        } window;
        SignedInSession::setWindow(&window);
        const auto unregister = qScopeGuard([&] { SignedInSession::clearWindow(&window); });
        signIn();
        RecordingBackend::Reply slow = streamed({R"({"clarity_score":40})"
                                                 "\n"},
                                                200, 0);
        slow.parts.append({RecordingBackend::held, R"({"message":"late"})"});
        backend->script("POST", webhook, slow);
        open();
        model->setInputText(QStringLiteral("Write a cover letter"));
        model->sendMessage();
        QTRY_COMPARE(model->clarityScore(), 0.4);
        QTRY_VERIFY(remote->statusChannel() &&
                    remote->statusChannel()->status() == RealtimeChannel::Status::Subscribed);
        if (modelGone)
            model.reset();
        else
            window.now = SignInTicket{std::nullopt, 2};
        LogCapture log;
        backend->releaseHeld();
        QTRY_VERIFY(!backend->realtimeMessages("phx_leave").isEmpty());
        QCOMPARE(backend->realtimeMessages("phx_leave").last().value("topic").toString(),
                 topic(conversation));
        QTRY_VERIFY(!remote->statusChannel() && client->realtime().channels().isEmpty());
        QVERIFY(copies.isEmpty());
        QCOMPARE(storedLast()->sender, MessageSender::User);
        if (modelGone)
            return;
        QCOMPARE(model->messages().last().sender, MessageSender::User);
        QCOMPARE(log.countStartingWith("[ChatViewModel] A chat reply came after its user left"), 1);
    }

    // A reply that ends while a newer one streams leaves the newer one's phases and channel
    // alone: those end with their own reply.
    void earlierReplyLeavesTheNewerFollowerAlone()
    {
        signIn();
        RecordingBackend::Reply first;
        first.contentType = "application/x-ndjson";
        first.body = R"({"message":"first","status":"success"})"
                     "\n";
        first.hold = true;
        backend->script("POST", webhook, first);
        // The newer reply's end is far off: the test ends before it.
        RecordingBackend::Reply newer = streamed({R"({"clarity_score":40})"
                                                  "\n"},
                                                 200, 0);
        newer.parts.append({600000, R"({"message":"second"})"
                                    "\n"});
        backend->script("POST", webhook, newer);
        open();
        model->setInputText(QStringLiteral("First question"));
        model->sendMessage();
        QTRY_COMPARE(backend->requestsTo("POST", webhook).size(), 1);
        model->setInputText(QStringLiteral("Second question"));
        model->sendMessage();
        QTRY_COMPARE(model->clarityScore(), 0.4);
        const QPointer<QObject> newerFollower = model->statusTask();
        QTRY_VERIFY(remote->statusChannel() &&
                    remote->statusChannel()->status() == RealtimeChannel::Status::Subscribed);
        const QPointer<RealtimeChannel> newerChannel = remote->statusChannel();

        backend->releaseHeld();
        // The copy is the first reply's last step before its follower is let go.
        QTRY_COMPARE(copies, QStringList{"first"});
        QVERIFY(newerFollower && model->statusTask() == newerFollower.data());
        QVERIFY(newerChannel && remote->statusChannel() == newerChannel.data());
        QCOMPARE(newerChannel->status(), RealtimeChannel::Status::Subscribed);
    }

    void submittingAnswers_data()
    {
        QTest::addColumn<QList<InteractiveElement>>("elements");
        QTest::addColumn<InteractiveResponse>("responses");
        QTest::addColumn<bool>("formListed");
        QTest::addColumn<QString>("sentText"); // null: nothing sent
        const QList<InteractiveElement> form{question("q0", "single_choice", "Who is it for?"),
                                             question("q1", "text", "Anything else?")};
        InteractiveResponse answered = InteractiveResponse::withEmptyMaps();
        answered.singleChoiceValues->insert("q0", "A client");
        answered.textValues->insert("q1", "Keep it short");
        QTest::newRow("answered form listed")
            << form << answered << true
            << "- Who is it for?: A client\n- Anything else?: Keep it short";
        QTest::newRow("form not listed: sent all the same")
            << form << answered << false
            << "- Who is it for?: A client\n- Anything else?: Keep it short";
        QTest::newRow("nothing answered: nothing sent or marked")
            << form << InteractiveResponse::withEmptyMaps() << true << QString();
        QTest::newRow("an unanswered toggle still says No")
            << QList<InteractiveElement>{question("q0", "toggle", "Examples?")}
            << InteractiveResponse{} << true << "- Examples?: No";
    }
    void submittingAnswers()
    {
        QFETCH(QList<InteractiveElement>, elements);
        QFETCH(InteractiveResponse, responses);
        QFETCH(bool, formListed);
        QFETCH(QString, sentText);
        backend->script("POST", webhook, streamed({R"({"message":"Thanks"})"}));
        open(QStringLiteral("Named"));
        ChatMessage formMessage;
        formMessage.id = QUuid::createUuid();
        formMessage.text = QStringLiteral("Details:");
        formMessage.sender = MessageSender::Assistant;
        formMessage.timestamp = QDateTime::currentDateTimeUtc();
        formMessage.interactiveElements = elements;
        if (formListed)
            model->setMessages({formMessage});
        const QList<ChatMessage> before = model->messages();
        model->setInputText(QStringLiteral("draft"));

        const bool sent = model->submitInteractiveResponse(formMessage.id, responses, elements);
        QCOMPARE(sent, !sentText.isNull());
        if (sentText.isNull()) {
            QCOMPARE(model->messages(), before);
            QVERIFY(!model->isLoading());
            QTest::qWait(100);
            QVERIFY(backend->requests().isEmpty());
            return;
        }
        QVERIFY(model->isLoading());
        QCOMPARE(model->thinkingPhase(), std::optional(ThinkingPhase(ThinkingPhase::ContextAgent)));
        QCOMPARE(model->messages().size(), before.size() + 1);
        const ChatMessage answers = model->messages().last();
        QCOMPARE(answers.text, sentText);
        QCOMPARE(answers.sender, MessageSender::User);
        QCOMPARE(answers.mentionedDocumentIds, std::nullopt);
        if (formListed) {
            QCOMPARE(model->messages().first().isInteractionSubmitted, std::optional(true));
            QCOMPARE(model->messages().first().interactiveResponses, std::optional(responses));
        }
        // The composer and the title are left alone.
        QCOMPARE(model->inputText(), QStringLiteral("draft"));
        QCOMPARE(model->history().first().title, QStringLiteral("Named"));
        QTRY_VERIFY(replyDone());
        QCOMPARE(sentBody(), (QJsonObject{{"message", sentText},
                                          {"userId", "anonymous"},
                                          {"conversationId", Uuids::lower(conversation)},
                                          {"response_mode", "normal"}}));
        QCOMPARE(model->messages().last().text, QStringLiteral("Thanks"));
    }

    void answersWithoutConversationSendNothing()
    {
        const QList<InteractiveElement> form{question("q0", "toggle", "Examples?")};
        QVERIFY(!model->submitInteractiveResponse(QUuid::createUuid(), {}, form));
        QVERIFY(model->messages().isEmpty() && !model->isLoading());
    }
};

QTEST_MAIN(ChatEngineTest)
#include "ChatEngineTest.moc"
