#include "conversation/ChatViewModel.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ConversationStore.h"
#include "model/ChatReplyState.h"
#include "model/Error.h"
#include "model/QuestionParser.h"
#include "model/UnicodeText.h"
#include "model/Uuids.h"
#include "platform/AppConfig.h"
#include "platform/Log.h"
#include "platform/NamedTimer.h"
#include "platform/Settings.h"
#include "platform/SignInTicket.h"
#include "platform/net/StreamingReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <concepts>

namespace zered {

namespace {

QString where()
{
    return QStringLiteral("ChatViewModel");
}

// Stores the value; true when it differs from the one held. Values without equality (Vault
// documents) always count as a change.
template <class T>
bool replace(T& field, T value)
{
    if constexpr (std::equality_comparable<T>) {
        if (field == value)
            return false;
    }
    field = std::move(value);
    return true;
}

// Mentions are words split at every single blank of a line (tab and the space separators); line
// breaks stay inside their word, and two blanks in a row make an empty word.
QStringList splitWords(const QString& text)
{
    QStringList words;
    for (const QStringView word : unicode::split(text, unicode::isSpace))
        words.append(word.toString());
    return words;
}

// "@" as a character of its own: followed by a combining mark it is another character.
bool isMention(const QString& word)
{
    return unicode::startsWithCharacters(word, u"@");
}

ChatMessage newMessage(const QString& text, MessageSender sender)
{
    ChatMessage message;
    message.id = QUuid::createUuid();
    message.text = text;
    message.sender = sender;
    message.timestamp = QDateTime::currentDateTimeUtc();
    return message;
}

QString describe(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->description();
    return QString::fromUtf8(error.what());
}

} // namespace

ChatViewModel::ChatViewModel(QObject* parent)
    : ChatViewModel(VaultService::shared(), PromptHistoryStore::shared(),
                    ConversationStore::shared(), SupabaseConversationService::shared(),
                    Settings::shared(), parent)
{}

ChatViewModel::ChatViewModel(VaultService& vault, PromptHistoryStore& promptHistory,
                             ConversationStore& localStore,
                             SupabaseConversationService& remoteService, Settings& settings,
                             QObject* parent)
    : QObject(parent)
    , vault_(vault)
    , promptHistory_(promptHistory)
    , localStore_(localStore)
    , remoteService_(remoteService)
    , settings_(settings)
    , promptWebhookUrl_(AppConfig::current().promptWebhookUrl)
{
    // A change that found the document gone (deleted elsewhere): the lists drop it at once.
    connect(&vault_, &VaultService::documentGone, this, [this](const QUuid& id) {
        QList<VaultDocument> documents = allVaultDocuments_;
        if (documents.removeIf([&id](const VaultDocument& d) { return d.id == id; }) > 0)
            setAllVaultDocuments(std::move(documents));
    });
}

ChatViewModel::~ChatViewModel() = default;

#define ZERED_SETTER(Name, Type, field, signal)                                                    \
    void ChatViewModel::Name(Type value)                                                           \
    {                                                                                              \
        if (replace(field, std::move(value)))                                                      \
            Q_EMIT signal();                                                                       \
    }

ZERED_SETTER(setMessages, QList<ChatMessage>, messages_, messagesChanged)
ZERED_SETTER(setHistory, QList<ChatHistoryItem>, history_, historyChanged)
ZERED_SETTER(setCurrentConversationId, std::optional<QUuid>, currentConversationId_,
             currentConversationIdChanged)
ZERED_SETTER(setIsSidebarVisible, bool, isSidebarVisible_, isSidebarVisibleChanged)
ZERED_SETTER(setInputText, QString, inputText_, inputTextChanged)
ZERED_SETTER(setIsLoading, bool, isLoading_, isLoadingChanged)
ZERED_SETTER(setThinkingPhase, std::optional<ThinkingPhase>, thinkingPhase_, thinkingPhaseChanged)
ZERED_SETTER(setShowVaultSuccessToast, bool, showVaultSuccessToast_, showVaultSuccessToastChanged)
ZERED_SETTER(setSelectedResponseMode, ResponseMode, selectedResponseMode_,
             selectedResponseModeChanged)
ZERED_SETTER(setClarityScore, double, clarityScore_, clarityScoreChanged)
ZERED_SETTER(setIsShowingAddVaultItem, bool, isShowingAddVaultItem_, isShowingAddVaultItemChanged)
ZERED_SETTER(setPreferredVaultCategory, std::optional<VaultCategory>, preferredVaultCategory_,
             preferredVaultCategoryChanged)
ZERED_SETTER(setPendingVaultDocId, std::optional<QUuid>, pendingVaultDocId_,
             pendingVaultDocIdChanged)
ZERED_SETTER(setVaultSaveCount, int, vaultSaveCount_, vaultSaveCountChanged)
ZERED_SETTER(setSelectedDocuments, QList<VaultDocument>, selectedDocuments_,
             selectedDocumentsChanged)
ZERED_SETTER(setIsShowingDocumentSuggestions, bool, isShowingDocumentSuggestions_,
             isShowingDocumentSuggestionsChanged)
ZERED_SETTER(setDocumentSuggestions, QList<VaultDocument>, documentSuggestions_,
             documentSuggestionsChanged)
ZERED_SETTER(setAllVaultDocuments, QList<VaultDocument>, allVaultDocuments_,
             allVaultDocumentsChanged)

#undef ZERED_SETTER

HttpClient& ChatViewModel::streamingSession()
{
    if (!streamingSession_)
        streamingSession_ = std::make_unique<HttpClient>();
    return *streamingSession_;
}

void ChatViewModel::setUserId(std::optional<QUuid> id)
{
    const bool changed = userId_ != id;
    userId_ = id;
    if (userId_)
        fetchVaultDocumentsForMentions();
    if (changed)
        Q_EMIT userIdChanged();
}

void ChatViewModel::showVaultSaveToast()
{
    setShowVaultSuccessToast(true);
    // Each call hides the toast three seconds after itself, whatever came between.
    runOnceAfter(this, QStringLiteral("vaultToastHide"), vaultToastDuration,
                 [this] { setShowVaultSuccessToast(false); });
}

QCoro::Task<void> ChatViewModel::fetchVaultDocumentsForMentions()
{
    if (!userId_)
        co_return;
    const QUuid user = *userId_;
    const SignInTicket asked = signInNow();
    const quint64 fetch = ++vaultFetchStarted_;
    const QPointer<ChatViewModel> self(this);
    ListRead<VaultDocument> documents;
    std::optional<QString> failure;
    try {
        documents = co_await vault_.fetchDocumentList(user);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self || userId_ != user || !stillSignedIn(asked, where(), "The mentions' documents"))
        co_return;
    if (failure) {
        zlog(QStringLiteral("[ChatViewModel] Failed to fetch vault documents for mentions: ") +
             *failure);
        co_return;
    }
    // A slower, older fetch must not put back a list that a newer one has replaced (it could
    // lack the template just saved).
    if (fetch < vaultFetchApplied_)
        co_return;
    vaultFetchApplied_ = fetch;
    if (replace(allVaultDocumentsShortRead_, documents.shortRead))
        Q_EMIT allVaultDocumentsShortReadChanged();
    setAllVaultDocuments(std::move(documents.items));
}

void ChatViewModel::updateDocumentSuggestions()
{
    const QString lastWord = splitWords(inputText_).constLast();
    if (!isMention(lastWord)) {
        setIsShowingDocumentSuggestions(false);
        return;
    }
    const QString query = lastWord.mid(1).toLower();
    QList<VaultDocument> suggestions;
    if (query.isEmpty()) {
        suggestions = allVaultDocuments_;
    } else {
        std::copy_if(allVaultDocuments_.cbegin(), allVaultDocuments_.cend(),
                     std::back_inserter(suggestions),
                     [&](const VaultDocument& d) { return d.title.toLower().contains(query); });
    }
    setDocumentSuggestions(suggestions);
    setIsShowingDocumentSuggestions(!documentSuggestions_.isEmpty());
}

void ChatViewModel::selectDocumentSuggestion(const VaultDocument& document)
{
    const bool selected = std::any_of(selectedDocuments_.cbegin(), selectedDocuments_.cend(),
                                      [&](const VaultDocument& d) { return d.id == document.id; });
    if (!selected)
        setSelectedDocuments(QList<VaultDocument>(selectedDocuments_) << document);

    QStringList words = splitWords(inputText_);
    if (isMention(words.constLast()))
        words.removeLast();
    QString text = words.join(QLatin1Char(' '));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char(' ')))
        text.append(QLatin1Char(' '));
    setInputText(text);
    setIsShowingDocumentSuggestions(false);
}

void ChatViewModel::openConversation(const QUuid& id, const QList<ChatMessage>& messages)
{
    setCurrentConversationId(id);
    setMessages(messages);
}

QCoro::Task<void> ChatViewModel::loadConversations()
{
    const std::optional<QUuid> user = userId_;
    const SignInTicket asked = signInNow();
    QList<ConversationRecord> records;
    if (!user) {
        records = localStore_.loadAll(std::nullopt);
    } else {
        const QPointer<ChatViewModel> self(this);
        std::optional<QString> failure;
        try {
            records = co_await remoteService_.fetchConversations(*user);
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        if (!self || userId_ != user || !stillSignedIn(asked, where(), "The conversation list"))
            co_return;
        if (failure) {
            zlog(QStringLiteral("[ChatViewModel] Supabase load failed, falling back to local: ") +
                 *failure);
            records = localStore_.loadAll(user);
        }
    }

    QList<ChatHistoryItem> entries;
    entries.reserve(records.size());
    for (const ConversationRecord& record : std::as_const(records))
        entries.append(ChatHistoryItem{record.id, record.title, record.lastUpdated});
    setHistory(entries);
    if (records.isEmpty()) {
        co_await startNewConversation();
        co_return;
    }
    openConversation(records.constFirst().id, records.constFirst().messages);
}

QCoro::Task<void> ChatViewModel::startNewConversation()
{
    const ConversationRecord record{QUuid::createUuid(),
                                    newConversationTitle,
                                    QDateTime::currentDateTimeUtc(),
                                    {},
                                    std::nullopt};
    const std::optional<QUuid> user = userId_;
    const SignInTicket asked = signInNow();
    localStore_.save(record, user);
    if (user) {
        const QPointer<ChatViewModel> self(this);
        SupabaseConversationService& remote = remoteService_;
        try {
            co_await remote.upsertConversation(record, *user);
        } catch (const std::exception&) {
            // It stays local until a later write of the conversation reaches the backend.
        }
        if (!self || userId_ != user || !stillSignedIn(asked, where(), "A new conversation"))
            co_return;
    }
    setHistory(
        QList<ChatHistoryItem>{ChatHistoryItem{record.id, record.title, record.lastUpdated}} +
        history_);
    openConversation(record.id, {});
}

void ChatViewModel::persistConversationLocally(const QUuid& conversationId)
{
    const auto it =
        std::find_if(history_.cbegin(), history_.cend(),
                     [&](const ChatHistoryItem& item) { return item.id == conversationId; });
    if (it == history_.cend())
        return;
    const ConversationRecord record{conversationId, it->title, QDateTime::currentDateTimeUtc(),
                                    messages_, std::nullopt};
    QList<ChatHistoryItem> entries = history_;
    entries[it - history_.cbegin()].lastUpdated = QDateTime::currentDateTimeUtc();
    setHistory(entries);
    localStore_.save(record, userId_);
}

QCoro::Task<void> ChatViewModel::syncConversationRemote(ChatMessage message, QUuid conversationId)
{
    if (!userId_)
        co_return;
    // Nothing of the model is read after the first wait: the writes finish without it.
    const QUuid user = *userId_;
    const SignInTicket asked = signInNow();
    SupabaseConversationService& remote = remoteService_;
    const auto it =
        std::find_if(history_.cbegin(), history_.cend(),
                     [&](const ChatHistoryItem& item) { return item.id == conversationId; });
    if (it != history_.cend()) {
        const ConversationRecord record{
            conversationId, it->title, QDateTime::currentDateTimeUtc(), {}, std::nullopt};
        try {
            co_await remote.upsertConversation(record, user);
        } catch (const std::exception&) {
            // The message goes in all the same.
        }
        // Not under the next user's session.
        if (!stillSignedIn(asked, where(), "A conversation's write"))
            co_return;
    }
    try {
        co_await remote.insertMessage(std::move(message), conversationId);
    } catch (const std::exception&) {
    }
}

QCoro::Task<bool> ChatViewModel::saveHistoryItemAsTemplate(PromptHistoryItem item, QString title)
{
    if (!userId_)
        co_return false;
    const QUuid user = *userId_;
    VaultDocument document;
    document.id = QUuid::createUuid();
    document.userId = user;
    document.title = title;
    document.contentText = item.generatedPrompt;
    document.mimeType = QStringLiteral("text/plain");
    document.category = VaultCategory::Template;
    document.source = QStringLiteral("saved_from_history");
    document.createdAt = QDateTime::currentDateTimeUtc();
    document.updatedAt = QDateTime::currentDateTimeUtc();

    const QPointer<ChatViewModel> self(this);
    const SignInTicket asked = signInNow();
    PromptHistoryStore& promptHistory = promptHistory_;
    VaultService& vault = vault_;
    std::optional<QString> failure;
    bool unconfirmed = false;
    try {
        co_await vault.addDocument(document);
    } catch (const std::exception& error) {
        failure = describe(error);
        const auto* ours = dynamic_cast<const Error*>(&error);
        unconfirmed = ours && ours->code() == VaultService::unconfirmedCode;
    }
    if (failure) {
        zlog(QStringLiteral("Failed to save history item as template: ") + *failure);
        if (self && userId_ == user)
            Q_EMIT self->templateNotSaved(title, *failure, unconfirmed);
        co_return false;
    }
    // The template exists: the history records it even when the window has gone meanwhile, but
    // not in the next user's history.
    if (!stillSignedIn(asked, where(), "A saved template"))
        co_return true;
    promptHistory.markAsTemplate(item.id);
    if (!self || userId_ != user)
        co_return true;
    co_await fetchVaultDocumentsForMentions();
    if (self)
        showVaultSaveToast();
    co_return true;
}

HttpRequest ChatViewModel::chatRequest(const QJsonObject& body) const
{
    HttpRequest request;
    request.method = "POST";
    // A configured value that is no usable address fails the reply at once (network error).
    request.url = promptWebhookUrl_;
    request.headers = {{"Content-Type", "application/json"}, {"Accept-Language", "*"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeout = replyIdleTimeout;
    request.deadline = streamingTimeout;
    request.maxBodyBytes = maxReplyBytes;
    return request;
}

void ChatViewModel::sendMessage(std::optional<QString> text)
{
    const QString typed = inputText_.trimmed();
    if (typed.isEmpty() || !currentConversationId_)
        return;
    const QUuid conversationId = *currentConversationId_;

    // Templates with text go as templates, other documents with text go with their text, and
    // the workflow looks up the rest by id.
    QJsonArray templates;
    QJsonArray withContent;
    QJsonArray byId;
    QList<QUuid> mentionedIds;
    for (const VaultDocument& document : std::as_const(selectedDocuments_)) {
        mentionedIds.append(document.id);
        const bool hasContent = document.contentText && !document.contentText->isEmpty();
        const bool isTemplate = document.category == VaultCategory::Template;
        if (!hasContent)
            byId.append(Uuids::lower(document.id));
        else if (isTemplate)
            templates.append(
                QJsonObject{{QStringLiteral("title"), document.title},
                            {QStringLiteral("content"), document.contentText->toString()}});
        else
            withContent.append(
                QJsonObject{{QStringLiteral("id"), Uuids::lower(document.id)},
                            {QStringLiteral("title"), document.title},
                            {QStringLiteral("content"), document.contentText->toString()}});
    }

    ChatMessage userMessage = newMessage(typed, MessageSender::User);
    if (!mentionedIds.isEmpty())
        userMessage.mentionedDocumentIds = mentionedIds;
    setMessages(QList<ChatMessage>(messages_) << userMessage);
    setInputText(QString());
    setSelectedDocuments({});
    setIsShowingDocumentSuggestions(false);
    setIsLoading(true);
    setThinkingPhase(ThinkingPhase::ContextAgent);

    // The first message sent names a new conversation.
    const auto entry =
        std::find_if(history_.cbegin(), history_.cend(),
                     [&](const ChatHistoryItem& item) { return item.id == conversationId; });
    if (entry != history_.cend() && entry->title == newConversationTitle) {
        QList<ChatHistoryItem> entries = history_;
        ChatHistoryItem& named = entries[entry - history_.cbegin()];
        named.title = unicode::leftCharacters(typed, 40);
        named.lastUpdated = QDateTime::currentDateTimeUtc();
        setHistory(entries);
    }
    persistConversationLocally(conversationId);

    QJsonObject body{
        {QStringLiteral("message"), text.value_or(typed)},
        {QStringLiteral("userId"), userId_ ? Uuids::lower(*userId_) : QStringLiteral("anonymous")},
        {QStringLiteral("conversationId"), Uuids::lower(conversationId)},
        {QStringLiteral("response_mode"), selectedResponseMode_.toRaw()},
        {QStringLiteral("language"),
         settings_.stringValue(QString::fromLatin1(SettingsKey::language), QStringLiteral("en"))}};
    if (!templates.isEmpty())
        body.insert(QStringLiteral("templates"), templates);
    if (!withContent.isEmpty())
        body.insert(QStringLiteral("mentioned_documents_content"), withContent);
    if (!byId.isEmpty())
        body.insert(QStringLiteral("mentioned_documents"), byId);
    startReplyTasks(userMessage, chatRequest(body), conversationId);
}

bool ChatViewModel::submitInteractiveResponse(const QUuid& messageId,
                                              const InteractiveResponse& responses,
                                              const QList<InteractiveElement>& elements)
{
    if (!currentConversationId_)
        return false;
    const QUuid conversationId = *currentConversationId_;
    // Answers that give no text send nothing, so the form is not marked as answered either.
    const QString answers = responses.formattedText(elements);
    if (answers.isEmpty())
        return false;

    QList<ChatMessage> updated = messages_;
    const auto form = std::find_if(updated.begin(), updated.end(),
                                   [&](const ChatMessage& m) { return m.id == messageId; });
    if (form != updated.end()) {
        form->isInteractionSubmitted = true;
        form->interactiveResponses = responses;
    }
    const ChatMessage userMessage = newMessage(answers, MessageSender::User);
    updated.append(userMessage);
    setMessages(updated);
    setIsLoading(true);
    setThinkingPhase(ThinkingPhase::ContextAgent);
    persistConversationLocally(conversationId);

    const QJsonObject body{
        {QStringLiteral("message"), answers},
        {QStringLiteral("userId"), userId_ ? Uuids::lower(*userId_) : QStringLiteral("anonymous")},
        {QStringLiteral("conversationId"), Uuids::lower(conversationId)},
        {QStringLiteral("response_mode"), selectedResponseMode_.toRaw()}};
    startReplyTasks(userMessage, chatRequest(body), conversationId);
    return true;
}

void ChatViewModel::startReplyTasks(const ChatMessage& userMessage, HttpRequest request,
                                    const QUuid& conversationId)
{
    // Neither is waited for: the user message is stored while the reply is read.
    syncConversationRemote(userMessage, conversationId);
    runReply(std::move(request), conversationId);
}

void ChatViewModel::stopStatusTask()
{
    if (QObject* task = statusTask_.data()) {
        task->disconnect(this);
        task->deleteLater();
    }
    statusTask_.clear();
}

QCoro::Task<void> ChatViewModel::runReply(HttpRequest request, QUuid conversationId)
{
    const QPointer<ChatViewModel> self(this);
    const QPointer<SupabaseConversationService> remote(&remoteService_);
    // The progress phases of this reply's conversation, until the reply has been handled; a
    // newer reply's follower replaces this one.
    stopStatusTask();
    std::unique_ptr<ThinkingPhaseFeed> feed = remoteService_.observeThinkingPhase(conversationId);
    // The channel this follower opened. It is left when the reply ends, also when the model has
    // gone meanwhile (the service outlives it); a newer reply's channel is that reply's to leave.
    const QPointer<RealtimeChannel> channel = remoteService_.statusChannel();
    connect(feed.get(), &ThinkingPhaseFeed::phaseReceived, this, &ChatViewModel::setThinkingPhase);
    feed->setParent(this);
    const QPointer<QObject> follower = feed.release();
    statusTask_ = follower;

    co_await streamResponse(std::move(request), conversationId);
    if (self && follower && statusTask_ == follower)
        stopStatusTask();
    if (remote && channel && remote->statusChannel() == channel)
        co_await remote->leaveStatusChannel();
}

void ChatViewModel::finishWithError(const QString& text, const QUuid& conversationId)
{
    setIsLoading(false);
    setThinkingPhase(std::nullopt);
    setMessages(QList<ChatMessage>(messages_) << newMessage(text, MessageSender::Assistant));
    persistConversationLocally(conversationId);
}

QCoro::Task<void> ChatViewModel::streamResponse(HttpRequest request, QUuid conversationId)
{
    const QPointer<ChatViewModel> self(this);
    const SignInTicket asked = signInNow();
    // A reply that comes after its user left goes nowhere: not on screen, not into their
    // stored conversation under the next session, not onto the clipboard.
    const auto gone = [&] { return !self || !stillSignedIn(asked, where(), "A chat reply"); };
    const auto networkError = [](const QString& description) {
        return QStringLiteral("⚠️ Network error: ") + description;
    };
    const std::unique_ptr<StreamingReply> reply = streamingSession().stream(std::move(request));
    const int status = co_await reply->head();
    if (gone())
        co_return;
    if (status <= 0) {
        finishWithError(networkError(reply->error().description()), conversationId);
        co_return;
    }
    if (status >= 400) {
        // The body of an error answer is never read.
        reply->abort();
        finishWithError(QStringLiteral("⚠️ Server error (%1)").arg(status), conversationId);
        co_return;
    }

    ChatReplyState state;
    while (true) {
        const std::optional<QByteArray> line = co_await reply->nextLine();
        if (gone())
            co_return;
        if (!line)
            break;
        const ChatReplyState::Effects effects = state.addLine(QString::fromUtf8(*line));
        if (effects.clearsPhase)
            setThinkingPhase(std::nullopt);
        if (effects.clarityScore)
            setClarityScore(*effects.clarityScore);
    }
    if (reply->failed()) {
        // What arrived before the failure is dropped.
        finishWithError(networkError(reply->error().description()), conversationId);
        co_return;
    }

    state.finish();
    setIsLoading(false);
    setThinkingPhase(std::nullopt);
    ChatMessage answer =
        newMessage(state.replyText().value_or(renderingComponentText), MessageSender::Assistant);
    if (!state.usedDocuments().isEmpty())
        answer.mentionedDocumentIds = state.usedDocuments();
    answer.interactiveElements = parseBulletQuestions(answer.text);
    if (answer.interactiveElements)
        answer.interactiveResponses = InteractiveResponse::withEmptyMaps();
    answer.renderType = state.renderType();
    answer.renderData = state.renderData();
    setMessages(QList<ChatMessage>(messages_) << answer);
    persistConversationLocally(conversationId);
    co_await syncConversationRemote(answer, conversationId);
    if (gone())
        co_return;
    // A component is shown, not copied; an empty or blank text would only empty the clipboard.
    const std::optional<QString>& text = state.replyText();
    if (!state.renderType() && text && !text->trimmed().isEmpty() && copyReply_)
        copyReply_(*text);
}

} // namespace zered
