// The main window's conversations against the local backend, with two users: their rows, files
// and messages stay theirs, the list survives a relaunch, and an unreachable backend falls back
// to the signed-in user's own files. Then the chat engine: a short message gets questions, the
// answers get the prompt, with the progress phases, rows, embeddings and title on the way.

#include "../../support/RecordingBackend.h"
#include "../localbackend/GatewayClient.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/RealtimeClient.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QDir>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::GatewayClient;
using zered::testsupport::LocalBackendEnv;
using zered::testsupport::TestUser;

namespace {

// What one launch of the main window has: a client with the user's stored session and the
// services on it, all sharing the one conversations folder.
struct Launch
{
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<PromptHistoryStore> promptHistory;
    std::unique_ptr<SupabaseConversationService> remote;
    std::unique_ptr<ChatViewModel> model;
};

} // namespace

class ConversationsIntegrationTest : public QObject
{
    Q_OBJECT

private:
    std::optional<GatewayClient> gateway;
    QTemporaryDir dir;
    std::unique_ptr<ConversationStore> store;
    std::unique_ptr<Settings> settings;
    TestUser userA;
    TestUser userB;

    static QUuid idOf(const TestUser& user) { return QUuid::fromString(user.id); }

    // Starts the main window's model for the user as the start-up does: user id, then the list.
    Launch launch(const TestUser& user, const QUrl& backendUrl)
    {
        Launch l;
        auto sessions = std::make_unique<MemorySessionStore>();
        const QJsonObject session = zered::testsupport::sessionJson(
            idOf(user), user.accessToken, user.refreshToken, 3600, user.email);
        awaitTask(
            sessions->save(QStringLiteral("sb-127-auth-token"), QJsonDocument(session).toJson()));
        l.client = std::make_unique<SupabaseClient>(backendUrl, gateway->env().anonKey(),
                                                    std::move(sessions));
        l.vault =
            std::make_unique<VaultService>(*l.client, QUrl(gateway->env().treeIndexWebhookUrl()));
        l.promptHistory = std::make_unique<PromptHistoryStore>(*l.client);
        l.remote = std::make_unique<SupabaseConversationService>(*l.client);
        l.model = std::make_unique<ChatViewModel>(*l.vault, *l.promptHistory, *store, *l.remote,
                                                  *settings);
        l.model->setUserId(idOf(user));
        awaitTask(l.model->loadConversations());
        return l;
    }
    Launch launch(const TestUser& user) { return launch(user, QUrl(gateway->env().supabaseUrl())); }

    QJsonArray rowsOf(const TestUser& user, const QString& table,
                      const QString& query = QStringLiteral("select=*"))
    {
        const auto result = gateway->rest("GET", table + '?' + query, &user);
        if (result.status != 200)
            qWarning("read of %s: %d %s", qPrintable(table), result.status,
                     result.body.constData());
        return result.array();
    }

    int filesOf(const std::optional<QUuid>& user) const
    {
        return int(QDir(store->folderFor(user)).entryList({"*.json"}, QDir::Files).size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        const auto env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        gateway.emplace(*env);
        userA = gateway->signUp("conv-a");
        userB = gateway->signUp("conv-b");
        QVERIFY(!userA.accessToken.isEmpty() && !userB.accessToken.isEmpty());
        store = std::make_unique<ConversationStore>(dir.filePath("conversations"));
        settings = std::make_unique<Settings>(
            std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
    }

    void eachUserKeepsTheirOwnConversations()
    {
        // First launch of A: one "New Conversation", one row, one file in A's folder.
        QUuid first;
        {
            Launch a = launch(userA);
            QCOMPARE(a.model->history().size(), 1);
            first = a.model->history().first().id;
            QCOMPARE(a.model->currentConversationId(), std::optional(first));
        }
        QJsonArray rows = rowsOf(userA, "conversations");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(QUuid::fromString(rows[0].toObject().value("id").toString()), first);
        QCOMPARE(rows[0].toObject().value("title").toString(), QStringLiteral("New Conversation"));
        QVERIFY(rows[0].toObject().value("thinking_phase").isNull());
        QCOMPARE(filesOf(idOf(userA)), 1);

        // Relaunch: the same conversation, no second one.
        {
            Launch a = launch(userA);
            QCOMPARE(a.model->history().size(), 1);
            QCOMPARE(a.model->currentConversationId(), std::optional(first));
        }
        QCOMPARE(rowsOf(userA, "conversations").size(), 1);
        QCOMPARE(filesOf(idOf(userA)), 1);

        // B gets a conversation of their own and never sees A's.
        {
            Launch b = launch(userB);
            QCOMPARE(b.model->history().size(), 1);
            QVERIFY(b.model->history().first().id != first);
        }
        rows = rowsOf(userB, "conversations");
        QCOMPARE(rows.size(), 1);
        QVERIFY(QUuid::fromString(rows[0].toObject().value("id").toString()) != first);
        QCOMPARE(filesOf(idOf(userB)), 1);
        QCOMPARE(filesOf(idOf(userA)), 1);
        QCOMPARE(filesOf(std::nullopt), 0);
    }

    void messagesAreStoredWithTheirEmbedding()
    {
        Launch a = launch(userA);
        const QUuid conversation = a.model->history().first().id;
        ChatMessage message;
        message.id = QUuid::createUuid();
        message.text = QStringLiteral("Plan a three-day trip to Lyon");
        message.sender = MessageSender::User;
        message.timestamp = QDateTime::currentDateTimeUtc();
        message.mentionedDocumentIds = QList<QUuid>{QUuid::createUuid()};
        awaitTask(a.model->syncConversationRemote(message, conversation));

        const QString query =
            "select=*&conversation_id=eq." + conversation.toString(QUuid::WithoutBraces);
        const QJsonArray rows = rowsOf(userA, "messages", query);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows[0].toObject();
        QCOMPARE(row.value("text").toString(), message.text);
        QCOMPARE(row.value("sender").toString(), QStringLiteral("user"));
        QVERIFY(row.value("embedding").toArray().size() > 0);
        QCOMPARE(QUuid::fromString(row.value("mentioned_document_ids").toArray().at(0).toString()),
                 message.mentionedDocumentIds->first());
        QVERIFY(rowsOf(userB, "messages", query).isEmpty());

        // A blank message goes in without an embedding.
        ChatMessage blank = message;
        blank.id = QUuid::createUuid();
        blank.text = QStringLiteral("  ");
        blank.sender = MessageSender::Assistant;
        // A second later: messages of the same time come in the order of their ids.
        blank.timestamp = message.timestamp.addSecs(1);
        blank.mentionedDocumentIds.reset();
        awaitTask(a.model->remoteService().insertMessage(blank, conversation));
        const QJsonArray both = rowsOf(userA, "messages", query + "&order=timestamp.asc");
        QCOMPARE(both.size(), 2);
        QVERIFY(both[1].toObject().value("embedding").isNull());

        // The next launch opens the conversation with its messages, oldest first.
        Launch again = launch(userA);
        QCOMPARE(again.model->messages().size(), 2);
        QCOMPARE(again.model->messages().first().text, message.text);
        QCOMPARE(again.model->messages().first().mentionedDocumentIds,
                 message.mentionedDocumentIds);
    }

    void phasesArriveFromTheConversationRow()
    {
        Launch a = launch(userA);
        const QUuid conversation = a.model->history().first().id;
        const auto feed = a.remote->observeThinkingPhase(conversation);
        QList<std::optional<ThinkingPhase>> phases;
        connect(feed.get(), &ThinkingPhaseFeed::phaseReceived,
                [&](std::optional<ThinkingPhase> phase) { phases.append(phase); });
        QTRY_VERIFY(a.remote->statusChannel() &&
                    a.remote->statusChannel()->status() == RealtimeChannel::Status::Subscribed);

        const QString row = "conversations?id=eq." + conversation.toString(QUuid::WithoutBraces);
        QCOMPARE(
            gateway->rest("PATCH", row, &userA, R"({"thinking_phase":"prompt_agent"})").status /
                100,
            2);
        QTRY_COMPARE(phases.size(), 1);
        QCOMPARE(phases[0], std::optional<ThinkingPhase>(ThinkingPhase::PromptAgent));
        QCOMPARE(gateway->rest("PATCH", row, &userA, R"({"thinking_phase":null})").status / 100, 2);
        QTRY_COMPARE(phases.size(), 2);
        QCOMPARE(phases[1], std::nullopt);

        // B's writes to their own row never reach A's feed.
        const QString otherRow =
            "conversations?id=eq." +
            rowsOf(userB, "conversations")[0].toObject().value("id").toString();
        gateway->rest("PATCH", otherRow, &userB, R"({"thinking_phase":"llm"})");
        awaitTask(a.remote->leaveStatusChannel());
        QCOMPARE(gateway->rest("PATCH", row, &userA, R"({"thinking_phase":"llm"})").status / 100,
                 2);
        QTest::qWait(500);
        QCOMPARE(phases.size(), 2);
    }

    void unreachableBackendFallsBackToTheUsersFiles()
    {
        // A conversation made while signed out stays out of A's list.
        store->save(ConversationRecord{
            QUuid::createUuid(), "Signed out", QDateTime::currentDateTimeUtc(), {}, std::nullopt});
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        probe.close();

        LogCapture log;
        Launch a = launch(userA, closed);
        QCOMPARE(
            log.countStartingWith("[ChatViewModel] Supabase load failed, falling back to local: "),
            1);
        QCOMPARE(a.model->history().size(), 1);
        QCOMPARE(
            a.model->history().first().id,
            QUuid::fromString(rowsOf(userA, "conversations")[0].toObject().value("id").toString()));
        QCOMPARE(filesOf(idOf(userA)), 1);
    }

    void chatEngineAsksThenAnswers()
    {
        const TestUser user = gateway->signUp("conv-chat");
        Launch l = launch(user);
        ChatViewModel& model = *l.model;
        model.setPromptWebhookUrl(QUrl(gateway->env().promptWebhookUrl()));
        QStringList copies;
        model.setCopyReply([&](const QString& text) { copies.append(text); });
        QList<std::optional<ThinkingPhase>> phases;
        connect(&model, &ChatViewModel::thinkingPhaseChanged, &model,
                [&] { phases.append(model.thinkingPhase()); });
        const QUuid conversation = *model.currentConversationId();
        // Handled, and its status channel left and removed.
        const auto replyDone = [&] {
            return !model.isLoading() && !model.statusTask() && !l.remote->statusChannel() &&
                   l.client->realtime().channels().isEmpty();
        };

        // A short message: the workflow asks, its phases arrive from the conversation row.
        VaultDocument note;
        note.id = QUuid::createUuid();
        note.title = QStringLiteral("Trip notes");
        note.contentText = QStringLiteral("Lyon, three days in May");
        note.category = VaultCategory::Note;
        VaultDocument pdf;
        pdf.id = QUuid::createUuid();
        pdf.title = QStringLiteral("Budget.pdf");
        pdf.category = VaultCategory::Document;
        model.setSelectedDocuments({note, pdf});
        model.setInputText(QStringLiteral("Plan my trip"));
        model.sendMessage();
        QTRY_VERIFY_WITH_TIMEOUT(replyDone(), 15000);
        QCOMPARE(model.messages().size(), 2);
        const ChatMessage form = model.messages().last();
        QCOMPARE(form.sender, MessageSender::Assistant);
        QVERIFY(form.interactiveElements && form.interactiveElements->size() == 4);
        QCOMPARE(model.clarityScore(), 0.35);
        QCOMPARE(copies, QStringList{form.text});
        QVERIFY2(phases.contains(std::optional<ThinkingPhase>(ThinkingPhase::PromptAgent)) &&
                     phases.contains(std::optional<ThinkingPhase>(ThinkingPhase::Llm)),
                 "the workflow's phases did not reach the model");
        QCOMPARE(model.thinkingPhase(), std::nullopt);

        // The answers complete it: the prompt, its clarity and the documents mentioned first.
        InteractiveResponse answers = InteractiveResponse::withEmptyMaps();
        answers.singleChoiceValues->insert("q0", "A team");
        answers.toggleValues->insert("q3", true);
        QVERIFY(model.submitInteractiveResponse(form.id, answers, *form.interactiveElements));
        QTRY_VERIFY_WITH_TIMEOUT(replyDone(), 15000);
        QCOMPARE(model.messages().size(), 4);
        QCOMPARE(model.messages()[1].isInteractionSubmitted, std::optional(true));
        const ChatMessage prompt = model.messages().last();
        QVERIFY(prompt.text.contains(QStringLiteral("Task: Plan my trip")));
        QVERIFY(prompt.text.contains(QStringLiteral("A team")));
        QVERIFY(prompt.text.contains(QStringLiteral("Trip notes")));
        QCOMPARE(prompt.mentionedDocumentIds, std::optional(QList<QUuid>{note.id, pdf.id}));
        QCOMPARE(model.clarityScore(), 0.92);
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.last(), prompt.text);

        // In the backend: the title from the first message, the row's phase cleared, and every
        // message with its embedding.
        const QString id = conversation.toString(QUuid::WithoutBraces);
        const QJsonObject row = rowsOf(user, "conversations", "select=*&id=eq." + id)[0].toObject();
        QCOMPARE(row.value("title").toString(), QStringLiteral("Plan my trip"));
        QVERIFY(row.value("thinking_phase").isNull());
        QJsonArray messages;
        QTRY_COMPARE((messages = rowsOf(user, "messages",
                                        "select=*&order=timestamp.asc&conversation_id=eq." + id))
                         .size(),
                     4);
        QStringList senders;
        for (const QJsonValue& m : std::as_const(messages)) {
            senders.append(m.toObject().value("sender").toString());
            QVERIFY(m.toObject().value("embedding").toArray().size() > 0);
        }
        QCOMPARE(senders, (QStringList{"user", "assistant", "user", "assistant"}));
        QCOMPARE(messages[3].toObject().value("text").toString(), prompt.text);

        // The next launch opens the conversation with its four messages.
        Launch again = launch(user);
        QCOMPARE(again.model->currentConversationId(), std::optional(conversation));
        QCOMPARE(again.model->messages().size(), 4);
    }
};

QTEST_GUILESS_MAIN(ConversationsIntegrationTest)
#include "ConversationsIntegrationTest.moc"
