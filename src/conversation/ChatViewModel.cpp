#include "conversation/ChatViewModel.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ConversationStore.h"
#include "model/Error.h"
#include "model/UnicodeText.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <algorithm>
#include <concepts>

namespace zered {

namespace {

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
{}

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

QNetworkAccessManager& ChatViewModel::streamingSession()
{
    if (!streamingSession_) {
        streamingSession_ = new QNetworkAccessManager(this);
        streamingSession_->setTransferTimeout(int(streamingTimeout.count()));
    }
    return *streamingSession_;
}

void ChatViewModel::setUserId(std::optional<QUuid> id)
{
    userId_ = id;
    if (userId_)
        fetchVaultDocumentsForMentions();
}

void ChatViewModel::showVaultSaveToast()
{
    setShowVaultSuccessToast(true);
    // Each call hides the toast three seconds after itself, whatever came between.
    QTimer::singleShot(vaultToastDuration, Qt::PreciseTimer, this,
                       [this] { setShowVaultSuccessToast(false); });
}

QCoro::Task<void> ChatViewModel::fetchVaultDocumentsForMentions()
{
    if (!userId_)
        co_return;
    const QUuid user = *userId_;
    const quint64 fetch = ++vaultFetchStarted_;
    const QPointer<ChatViewModel> self(this);
    QList<VaultDocument> documents;
    std::optional<QString> failure;
    try {
        documents = co_await vault_.fetchDocuments(user);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self || userId_ != user)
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
    setAllVaultDocuments(documents);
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
        if (!self || userId_ != user)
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
    localStore_.save(record, user);
    if (user) {
        const QPointer<ChatViewModel> self(this);
        SupabaseConversationService& remote = remoteService_;
        try {
            co_await remote.upsertConversation(record, *user);
        } catch (const std::exception&) {
            // It stays local until a later write of the conversation reaches the backend.
        }
        if (!self || userId_ != user)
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
    PromptHistoryStore& promptHistory = promptHistory_;
    VaultService& vault = vault_;
    std::optional<QString> failure;
    try {
        co_await vault.addDocument(document);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (failure) {
        zlog(QStringLiteral("Failed to save history item as template: ") + *failure);
        co_return false;
    }
    // The template exists: the history records it even when the window has gone meanwhile.
    promptHistory.markAsTemplate(item.id);
    if (!self || userId_ != user)
        co_return true;
    co_await fetchVaultDocumentsForMentions();
    if (self)
        showVaultSaveToast();
    co_return true;
}

} // namespace zered
