#include "ChatModelFixture.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
const QUuid userA = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid userB = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
const QString conversations = QStringLiteral("/rest/v1/conversations");
const QString messagesPath = QStringLiteral("/rest/v1/messages");
const QString documents = QStringLiteral("/rest/v1/vault_documents");
const QString history = QStringLiteral("/rest/v1/prompt_history");
const QString loadFailed =
    QStringLiteral("[ChatViewModel] Supabase load failed, falling back to local: ");
const QString vaultFailed =
    QStringLiteral("[ChatViewModel] Failed to fetch vault documents for mentions: ");

QString lower(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

RecordingBackend::Reply reply(int status, const QJsonValue& json = {}, bool hold = false)
{
    const QByteArray body = json.isArray()    ? QJsonDocument(json.toArray()).toJson()
                            : json.isObject() ? QJsonDocument(json.toObject()).toJson()
                                              : QByteArray();
    return RecordingBackend::Reply{status, body, "application/json", hold};
}

ChatMessage message(const QString& text, MessageSender sender = MessageSender::User)
{
    ChatMessage m;
    m.id = QUuid::createUuid();
    m.text = text;
    m.sender = sender;
    m.timestamp = QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC);
    return m;
}

ConversationRecord record(const QString& title, int minutes, QList<ChatMessage> messages = {})
{
    return ConversationRecord{QUuid::createUuid(), title,
                              QDateTime(QDate(2026, 5, 1), QTime(10, minutes), Qt::UTC),
                              std::move(messages), std::nullopt};
}

QJsonObject conversationRow(const QString& title, int minutes)
{
    return QJsonObject{
        {"id", lower(QUuid::createUuid())},
        {"user_id", lower(userA)},
        {"title", title},
        {"last_updated",
         QStringLiteral("2026-05-01T10:%1:00Z").arg(minutes, 2, 10, QLatin1Char('0'))}};
}

QJsonObject documentRow(const QString& title, const QString& category = "note")
{
    return QJsonObject{{"id", lower(QUuid::createUuid())},
                       {"user_id", lower(userA)},
                       {"title", title},
                       {"category", category},
                       {"tags", QJsonArray{}},
                       {"created_at", "2026-04-01T10:00:00Z"},
                       {"updated_at", "2026-04-01T10:00:00Z"}};
}

VaultDocument document(const QString& title)
{
    VaultDocument d;
    d.id = QUuid::createUuid();
    d.userId = userA;
    d.title = title;
    d.category = VaultCategory::Note;
    return d;
}

QStringList titles(const QList<ChatHistoryItem>& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(item.title);
    return out;
}

QStringList titles(const QList<VaultDocument>& docs)
{
    QStringList out;
    for (const auto& d : docs)
        out.append(d.title);
    return out;
}
} // namespace

class ChatViewModelTest : public QObject, private zered::testsupport::ChatModelFixture
{
    Q_OBJECT

private:
    int fileCount(const std::optional<QUuid>& user) const
    {
        return int(QDir(store->folderFor(user)).entryList({"*.json"}, QDir::Files).size());
    }

    // Signed-out conversations, two of user A and one of user B, each with one message.
    void seedFiles()
    {
        store->save(record("S old", 1, {message("s1")}));
        store->save(record("S new", 9, {message("s9")}));
        store->save(record("S mid", 5, {message("s5")}));
        store->save(record("A new", 8, {message("a8")}), userA);
        store->save(record("A old", 2, {message("a2")}), userA);
        store->save(record("B only", 7, {message("b7")}), userB);
    }

private Q_SLOTS:
    void init() { QVERIFY(startServices()); }
    void cleanup() { stopServices(); }

    void startsEmptyAndLoadsNothing()
    {
        QVERIFY(model->messages().isEmpty() && model->history().isEmpty());
        QVERIFY(!model->currentConversationId() && !model->userId());
        QVERIFY(!model->isSidebarVisible() && !model->isLoading() && !model->thinkingPhase());
        QVERIFY(!model->showVaultSuccessToast() && !model->isShowingAddVaultItem());
        QVERIFY(!model->preferredVaultCategory() && !model->pendingVaultDocId());
        QCOMPARE(model->vaultSaveCount(), 0);
        QCOMPARE(model->clarityScore(), 0.0);
        QCOMPARE(model->selectedResponseMode(), ResponseMode(ResponseMode::Normal));
        QVERIFY(model->inputText().isEmpty() && model->selectedDocuments().isEmpty());
        QVERIFY(!model->isShowingDocumentSuggestions() && model->documentSuggestions().isEmpty());
        QVERIFY(model->allVaultDocuments().isEmpty() && !model->statusTask());
        QTest::qWait(50);
        QVERIFY(backend->requests().isEmpty());
        QCOMPARE(fileCount(std::nullopt), 0);

        QCOMPARE(&model->streamingSession(), &model->streamingSession());

        QVERIFY(!ResponseMode::fromRaw(u"Quick"));
        QCOMPARE(ResponseMode::fromRaw(u"deep"), std::optional<ResponseMode>(ResponseMode::Deep));
        QCOMPARE(
            ResponseMode::allCases(),
            (QList<ResponseMode>{ResponseMode::Normal, ResponseMode::Quick, ResponseMode::Deep}));
    }

    void loadConversations_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("backendHolds"); // "fails", or the number of conversations
        QTest::addColumn<bool>("withFiles");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("openText"); // text of the open conversation's first message
        QTest::addColumn<int>("logLines");
        QTest::addColumn<int>("upserts");
        const QStringList fresh{"New Conversation"};
        QTest::newRow("no user, no files") << false << "" << false << fresh << "" << 0 << 0;
        QTest::newRow("no user, files")
            << false << "" << true << QStringList{"S new", "S mid", "S old"} << "s9" << 0 << 0;
        QTest::newRow("read fails, files")
            << true << "fails" << true << QStringList{"A new", "A old"} << "a8" << 1 << 0;
        QTest::newRow("read fails, no files") << true << "fails" << false << fresh << "" << 1 << 1;
        QTest::newRow("backend empty, files") << true << "0" << true << fresh << "" << 0 << 1;
        QTest::newRow("backend holds three")
            << true << "3" << true << QStringList{"R9", "R5", "R1"} << "r" << 0 << 0;
    }

    void loadConversations()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, backendHolds);
        QFETCH(bool, withFiles);
        QFETCH(QStringList, listed);
        QFETCH(QString, openText);
        QFETCH(int, logLines);
        QFETCH(int, upserts);
        if (withFiles)
            seedFiles();
        if (backendHolds == "fails") {
            backend->script("GET", conversations, reply(503));
            backend->script("POST", conversations, reply(503));
        } else {
            QJsonArray rows;
            if (backendHolds == "3")
                rows = {conversationRow("R9", 9), conversationRow("R5", 5),
                        conversationRow("R1", 1)};
            backend->script("GET", conversations, reply(200, rows));
            backend->script(
                "GET", messagesPath,
                reply(200,
                      QJsonArray{QJsonObject{
                          {"id", lower(QUuid::createUuid())},
                          {"conversation_id",
                           rows.isEmpty() ? QString() : rows[0].toObject().value("id").toString()},
                          {"text", "r"},
                          {"sender", "user"}}}));
            backend->script("POST", conversations, reply(201));
        }
        backend->script("GET", documents, reply(200, QJsonArray{}));
        const std::optional<QUuid> user = signedIn ? std::optional(userA) : std::nullopt;
        const int filesBefore = fileCount(user);
        const int signedOutBefore = fileCount(std::nullopt);

        LogCapture log;
        model->setUserId(user);
        awaitTask(model->loadConversations());

        QCOMPARE(titles(model->history()), listed);
        QCOMPARE(model->currentConversationId(), std::optional(model->history().first().id));
        if (openText.isEmpty()) {
            QVERIFY(model->messages().isEmpty());
        } else {
            QCOMPARE(model->messages().size(), 1);
            QCOMPARE(model->messages().first().text, openText);
        }
        QCOMPARE(log.countStartingWith(loadFailed), logLines);
        QCOMPARE(backend->requestsTo("GET", conversations).size(), signedIn ? 1 : 0);
        QCOMPARE(backend->requestsTo("POST", conversations).size(), upserts);

        // A new conversation leaves one file in the folder of its user, and nothing anywhere else.
        const bool created = listed == QStringList{"New Conversation"};
        QCOMPARE(fileCount(user), filesBefore + (created ? 1 : 0));
        if (user)
            QCOMPARE(fileCount(std::nullopt), signedOutBefore);
        if (created) {
            const auto stored = store->loadAll(user);
            QCOMPARE(stored.first().id, model->history().first().id);
            QCOMPARE(stored.first().title, QStringLiteral("New Conversation"));
            QVERIFY(stored.first().messages.isEmpty());
        }
        if (upserts) {
            const QJsonObject row =
                backend->requestsTo("POST", conversations).first().json().toObject();
            QCOMPARE(row.value("title").toString(), QStringLiteral("New Conversation"));
            QCOMPARE(row.value("user_id").toString(), lower(userA).toUpper());
            QCOMPARE(row.value("id").toString(), lower(model->history().first().id).toUpper());
        }
    }

    void persistWritesTheOpenMessages()
    {
        awaitTask(model->loadConversations()); // signed out: one "New Conversation"
        const ChatHistoryItem opened = model->history().first();
        const ChatHistoryItem other{QUuid::createUuid(), "Other",
                                    QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC)};
        model->setHistory({other, opened});
        model->setMessages({message("question"), message("answer", MessageSender::Assistant)});

        model->persistConversationLocally(QUuid::createUuid());
        QCOMPARE(fileCount(std::nullopt), 1);
        QCOMPARE(store->loadAll().first().messages.size(), 0);

        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        model->persistConversationLocally(opened.id);
        QCOMPARE(titles(model->history()),
                 (QStringList{"Other", "New Conversation"})); // not re-sorted
        QVERIFY(model->history()[1].lastUpdated >= before.addSecs(1).addMSecs(-1000));
        QCOMPARE(model->history()[0], other);
        QCOMPARE(fileCount(std::nullopt), 1);
        const ConversationRecord stored = store->loadAll().first();
        QCOMPARE(stored.id, opened.id);
        QCOMPARE(stored.messages.size(), 2);
        QCOMPARE(stored.messages[1].sender, MessageSender(MessageSender::Assistant));
        QVERIFY(!stored.thinkingPhase);
        QVERIFY(stored.lastUpdated >= before);
    }

    void syncToTheBackend_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("upsertStatus");
        QTest::addColumn<int>("upserts");
        QTest::addColumn<int>("inserts");
        QTest::newRow("signed out") << false << true << 201 << 0 << 0;
        QTest::newRow("listed conversation") << true << true << 201 << 1 << 1;
        QTest::newRow("upsert fails") << true << true << 500 << 1 << 1;
        QTest::newRow("not in the list") << true << false << 201 << 0 << 1;
    }

    void syncToTheBackend()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, listed);
        QFETCH(int, upsertStatus);
        QFETCH(int, upserts);
        QFETCH(int, inserts);
        backend->script("GET", documents, reply(200, QJsonArray{}));
        backend->script("POST", conversations, reply(upsertStatus));
        backend->script("POST", messagesPath, reply(201));
        const QUuid id = QUuid::createUuid();
        if (listed)
            model->setHistory({ChatHistoryItem{id, "Trip", QDateTime::currentDateTimeUtc()}});
        if (signedIn)
            model->setUserId(userA);
        const ChatMessage sent = message("hello");
        awaitTask(model->syncConversationRemote(sent, id));

        const auto rows = backend->requestsTo("POST", conversations);
        QCOMPARE(rows.size(), upserts);
        if (upserts) {
            const QJsonObject row = rows[0].json().toObject();
            QCOMPARE(row.value("title").toString(), QStringLiteral("Trip"));
            QCOMPARE(row.value("id").toString(), lower(id).toUpper());
        }
        const auto messageRows = backend->requestsTo("POST", messagesPath);
        QCOMPARE(messageRows.size(), inserts);
        if (inserts)
            QCOMPARE(messageRows[0].json().toObject().value("conversation_id").toString(),
                     lower(id).toUpper());
        QCOMPARE(fileCount(std::nullopt) + fileCount(userA), 0); // the backend only
    }

    void syncFinishesWithoutTheModel()
    {
        backend->script("GET", documents, reply(200, QJsonArray{}));
        backend->script("POST", conversations, reply(201, {}, true));
        backend->script("POST", messagesPath, reply(201));
        const QUuid id = QUuid::createUuid();
        model->setHistory({ChatHistoryItem{id, "Trip", QDateTime::currentDateTimeUtc()}});
        model->setUserId(userA);
        model->syncConversationRemote(message("hello"), id);
        QVERIFY(backend->waitForRequests(2)); // the documents read and the held upsert
        model.reset();
        backend->releaseHeld();
        QTRY_COMPARE(backend->requestsTo("POST", messagesPath).size(), 1);
    }

    void mentionSuggestions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("offered"); // after "@" offered every document
        QTest::addColumn<bool>("showing");
        const QStringList all{"Project Plan", "Budget 2026", "plan B", "Notes"};
        QTest::newRow("@ alone") << "hello @" << all << true;
        QTest::newRow("three letters, any case")
            << "see @PLA" << QStringList{"Project Plan", "plan B"} << true;
        QTest::newRow("inside a title") << "@dget" << QStringList{"Budget 2026"} << true;
        QTest::newRow("no title matches") << "@xyz" << QStringList{} << false;
        QTest::newRow("space after the mention") << "@pla " << all << false;
        QTest::newRow("mention not last") << "@pla more" << all << false;
        QTest::newRow("straight after a line break") << "notes\n@pla" << all << false;
        QTest::newRow("after a tab") << "see\t@bud" << QStringList{"Budget 2026"} << true;
        QTest::newRow("after a no-break space")
            << QString("see") + QChar(0x00A0) + "@bud" << QStringList{"Budget 2026"} << true;
        QTest::newRow("no mention") << "plan" << all << false;
        QTest::newRow("@ with a combining mark")
            << QString("@") + QChar(0x0301) + "pla" << all << false;
    }

    void mentionSuggestions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, offered);
        QFETCH(bool, showing);
        model->setAllVaultDocuments({document("Project Plan"), document("Budget 2026"),
                                     document("plan B"), document("Notes")});
        model->setInputText("@");
        model->updateDocumentSuggestions();
        model->setInputText(text);
        model->updateDocumentSuggestions();
        QCOMPARE(titles(model->documentSuggestions()), offered);
        QCOMPARE(model->isShowingDocumentSuggestions(), showing);
    }

    void noDocumentsNoSuggestions()
    {
        model->setInputText("@");
        model->updateDocumentSuggestions();
        QVERIFY(!model->isShowingDocumentSuggestions());
        QVERIFY(model->documentSuggestions().isEmpty());
    }

    void pickingASuggestion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("word, space, mention") << "hello @pla"
                                              << "hello ";
        QTest::newRow("mention alone") << "@pla"
                                       << "";
        QTest::newRow("no mention: words re-joined") << "a\tb"
                                                     << "a b ";
        QTest::newRow("ends with a space") << "hello "
                                           << "hello ";
        QTest::newRow("two blanks before the mention") << "a  @x"
                                                       << "a ";
        QTest::newRow("line break stays") << "one\ntwo @x"
                                          << "one\ntwo ";
    }

    void pickingASuggestion()
    {
        QFETCH(QString, text);
        QFETCH(QString, after);
        const VaultDocument plan = document("Project Plan");
        model->setInputText(text);
        model->setIsShowingDocumentSuggestions(true);
        model->selectDocumentSuggestion(plan);
        model->selectDocumentSuggestion(plan); // the same one again: still one copy
        QCOMPARE(model->inputText(), after);
        QCOMPARE(model->selectedDocuments().size(), 1);
        QCOMPARE(model->selectedDocuments().first().id, plan.id);
        QVERIFY(!model->isShowingDocumentSuggestions());
    }

    void templateSaved()
    {
        backend->script("GET", documents, reply(200, QJsonArray{}));
        backend->script("POST", "/webhook/tree-index", reply(200));
        backend->script("POST", documents, reply(201));
        backend->script("PATCH", history, reply(204));
        PromptHistoryItem item;
        item.id = QUuid::createUuid();
        item.originalIntent = "report";
        item.generatedPrompt = "Write the weekly report.";
        item.timestamp = QDateTime::currentDateTimeUtc();
        promptHistory->setHistory({item});
        model->setUserId(userA);
        // The first list must be in before the save, as the recording backend's list never holds
        // the template: the saved document reaches the model through the patched list.
        QTRY_VERIFY(vault->isCacheValid(userA));

        QVERIFY(awaitTask(model->saveHistoryItemAsTemplate(item, "Weekly report")));

        const auto inserts = backend->requestsTo("POST", documents);
        QCOMPARE(inserts.size(), 1);
        QJsonObject body = inserts[0].json().toObject();
        QVERIFY(QUuid::fromString(body.take("id").toString()) != item.id);
        QCOMPARE(body, (QJsonObject{{"user_id", lower(userA).toUpper()},
                                    {"title", "Weekly report"},
                                    {"content_text", "Write the weekly report."},
                                    {"mime_type", "text/plain"},
                                    {"category", "template"},
                                    {"tags", QJsonArray{}},
                                    {"source", "saved_from_history"}}));
        QTRY_COMPARE(backend->requestsTo("PATCH", history).size(), 1);
        const auto marks = backend->requestsTo("PATCH", history);
        QCOMPARE(marks[0].queryValue("id"), "eq." + lower(item.id).toUpper());
        QVERIFY(promptHistory->history().first().isSavedAsTemplate);
        QCOMPARE(titles(model->allVaultDocuments()), QStringList{"Weekly report"});
        QVERIFY(model->showVaultSuccessToast());
    }

    void templateNotSaved_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("logLines");
        QTest::newRow("insert fails") << true << 1;
        QTest::newRow("nobody signed in") << false << 0;
    }

    void templateNotSaved()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, logLines);
        backend->script("GET", documents, reply(200, QJsonArray{}));
        backend->script("POST", documents, reply(500, QJsonObject{{"message", "full"}}));
        PromptHistoryItem item;
        item.id = QUuid::createUuid();
        item.generatedPrompt = "p";
        promptHistory->setHistory({item});
        if (signedIn) {
            model->setUserId(userA);
            QTRY_COMPARE(backend->requestsTo("GET", documents).size(), 1);
        }
        LogCapture log;
        QSignalSpy told(model.get(), &ChatViewModel::templateNotSaved);
        QVERIFY(!awaitTask(model->saveHistoryItemAsTemplate(item, "T")));
        QCOMPARE(log.countStartingWith("Failed to save history item as template: "), logLines);
        // Told where the user is (the dashboard shows it), when there was a save to tell of.
        QCOMPARE(told.size(), logLines);
        if (!told.isEmpty()) {
            QCOMPARE(told[0][0].toString(), QStringLiteral("T"));
            QVERIFY(told[0][1].toString().contains("full"));
            QCOMPARE(told[0][2].toBool(), false);
        }
        QCOMPARE(backend->requestsTo("POST", documents).size(), signedIn ? 1 : 0);
        QTest::qWait(50);
        QVERIFY(backend->requestsTo("PATCH", history).isEmpty());
        QVERIFY(!promptHistory->history().first().isSavedAsTemplate);
        QCOMPARE(backend->requestsTo("GET", documents).size(), signedIn ? 1 : 0);
        QVERIFY(!model->showVaultSuccessToast());
    }

    // Each call hides the toast three seconds after itself: a second call two seconds later
    // does not put off the first one's hide, and its own hide then changes nothing.
    void eachToastHidesThreeSecondsAfterItsCall()
    {
        auto hides = [this] {
            return model->findChildren<QTimer*>(QStringLiteral("vaultToastHide"));
        };
        model->showVaultSaveToast();
        model->showVaultSaveToast();
        const QList<QTimer*> pending = hides();
        QCOMPARE(pending.size(), 2);
        for (const QTimer* hide : pending) {
            QVERIFY(hide->isActive() && hide->isSingleShot());
            QCOMPARE(hide->intervalAsDuration(), ChatViewModel::vaultToastDuration);
        }
        QVERIFY(model->showVaultSuccessToast());
        QSignalSpy changes(model.get(), &ChatViewModel::showVaultSuccessToastChanged);
        // The first call's three seconds are up.
        pending.first()->start(0);
        QTRY_VERIFY(!model->showVaultSuccessToast());
        QCOMPARE(changes.size(), 1);
        QTRY_COMPARE(hides(), QList<QTimer*>{pending.last()});
        QVERIFY(pending.last()->isActive());
        pending.last()->start(0);
        QTRY_VERIFY(hides().isEmpty());
        QVERIFY(!model->showVaultSuccessToast());
        QCOMPARE(changes.size(), 1);
    }

    void newestVaultFetchWins()
    {
        // The first fetch is held, the second answers at once with the template just saved.
        backend->script("GET", documents, reply(200, QJsonArray{documentRow("Old")}, true));
        backend->script("GET", documents,
                        reply(200, QJsonArray{documentRow("Template"), documentRow("Old")}));
        backend->script("PATCH", documents, reply(204));
        model->setUserId(userA);
        QVERIFY(backend->waitForRequests(1));
        // A template saved meanwhile: the read in flight may not hold it, so the next one (the
        // same id again fetches again) is a read of its own rather than a share of that one.
        awaitTask(vault->renameDocument(QUuid::createUuid(), QStringLiteral("Template")));
        model->setUserId(userA);
        QTRY_COMPARE(titles(model->allVaultDocuments()), (QStringList{"Template", "Old"}));
        backend->releaseHeld();
        QTest::qWait(200);
        QCOMPARE(backend->requestsTo("GET", documents).size(), 2);
        QCOMPARE(titles(model->allVaultDocuments()), (QStringList{"Template", "Old"}));

        // Signing out keeps the documents and fetches nothing.
        model->setUserId(std::nullopt);
        QTest::qWait(50);
        QCOMPARE(backend->requestsTo("GET", documents).size(), 2);
        QCOMPARE(model->allVaultDocuments().size(), 2);
    }

    void failedVaultFetchKeepsTheDocuments()
    {
        model->setAllVaultDocuments({document("Kept")});
        backend->script("GET", documents, reply(500, QJsonObject{{"message", "down"}}));
        LogCapture log;
        model->setUserId(userB);
        QTRY_COMPARE(log.countStartingWith(vaultFailed), 1);
        QCOMPARE(titles(model->allVaultDocuments()), QStringList{"Kept"});
    }

    void lateResultsAreDropped()
    {
        // A list read answered after the model is gone touches nothing.
        backend->script("GET", conversations,
                        reply(200, QJsonArray{conversationRow("R", 1)}, true));
        backend->script("GET", documents, reply(200, QJsonArray{documentRow("Doc")}, true));
        model->setUserId(userA);
        model->loadConversations();
        QVERIFY(backend->waitForRequests(2));
        model.reset();
        backend->releaseHeld();
        QTest::qWait(200);

        // One answered after the user changed is dropped too.
        model = std::make_unique<ChatViewModel>(*vault, *promptHistory, *store, *remote, *settings);
        backend->clear();
        backend->script("GET", conversations,
                        reply(200, QJsonArray{conversationRow("R", 1)}, true));
        backend->script("GET", documents, reply(200, QJsonArray{}));
        model->setUserId(userA);
        model->loadConversations();
        QTRY_COMPARE(backend->requestsTo("GET", conversations).size(), 1);
        model->setUserId(userB);
        backend->releaseHeld();
        QTest::qWait(200);
        QVERIFY(model->history().isEmpty() && !model->currentConversationId());
    }
};

QTEST_MAIN(ChatViewModelTest)
#include "ChatViewModelTest.moc"
