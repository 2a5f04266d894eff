#pragma once

// The main window's shared model: the window state its tabs share, the signed-in user's Vault
// documents, saving a history item as a template, the conversation list with the open
// conversation, document mentions, and the chat engine that sends a message or a form's answers
// to the prompt workflow and reads its streamed reply into an assistant message.

#include "backend/PromptHistoryItem.h"
#include "model/ChatHistoryItem.h"
#include "model/ChatMessage.h"
#include "model/ConversationRecord.h"
#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/ListRead.h"
#include "model/ResponseMode.h"
#include "model/ThinkingPhase.h"
#include "model/VaultCategory.h"
#include "model/VaultDocument.h"
#include "platform/net/HttpClient.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <functional>
#include <optional>

class QJsonObject;

namespace zered {

class ConversationStore;
class PromptHistoryStore;
class Settings;
class SupabaseConversationService;
class VaultService;

class ChatViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QList<zered::ChatMessage> messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(
        QList<zered::ChatHistoryItem> history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(std::optional<QUuid> currentConversationId READ currentConversationId WRITE
                   setCurrentConversationId NOTIFY currentConversationIdChanged)
    Q_PROPERTY(bool isSidebarVisible READ isSidebarVisible WRITE setIsSidebarVisible NOTIFY
                   isSidebarVisibleChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<zered::ThinkingPhase> thinkingPhase READ thinkingPhase WRITE
                   setThinkingPhase NOTIFY thinkingPhaseChanged)
    Q_PROPERTY(bool showVaultSuccessToast READ showVaultSuccessToast WRITE setShowVaultSuccessToast
                   NOTIFY showVaultSuccessToastChanged)
    Q_PROPERTY(zered::ResponseMode selectedResponseMode READ selectedResponseMode WRITE
                   setSelectedResponseMode NOTIFY selectedResponseModeChanged)
    Q_PROPERTY(
        double clarityScore READ clarityScore WRITE setClarityScore NOTIFY clarityScoreChanged)
    Q_PROPERTY(bool isShowingAddVaultItem READ isShowingAddVaultItem WRITE setIsShowingAddVaultItem
                   NOTIFY isShowingAddVaultItemChanged)
    Q_PROPERTY(
        std::optional<zered::VaultCategory> preferredVaultCategory READ preferredVaultCategory WRITE
            setPreferredVaultCategory NOTIFY preferredVaultCategoryChanged)
    Q_PROPERTY(std::optional<QUuid> pendingVaultDocId READ pendingVaultDocId WRITE
                   setPendingVaultDocId NOTIFY pendingVaultDocIdChanged)
    Q_PROPERTY(
        int vaultSaveCount READ vaultSaveCount WRITE setVaultSaveCount NOTIFY vaultSaveCountChanged)
    Q_PROPERTY(QList<zered::VaultDocument> selectedDocuments READ selectedDocuments WRITE
                   setSelectedDocuments NOTIFY selectedDocumentsChanged)
    Q_PROPERTY(bool isShowingDocumentSuggestions READ isShowingDocumentSuggestions WRITE
                   setIsShowingDocumentSuggestions NOTIFY isShowingDocumentSuggestionsChanged)
    Q_PROPERTY(QList<zered::VaultDocument> documentSuggestions READ documentSuggestions WRITE
                   setDocumentSuggestions NOTIFY documentSuggestionsChanged)
    Q_PROPERTY(QList<zered::VaultDocument> allVaultDocuments READ allVaultDocuments WRITE
                   setAllVaultDocuments NOTIFY allVaultDocumentsChanged)

public:
    static constexpr std::chrono::milliseconds vaultToastDuration{3000};
    // Whole-exchange limit of a streamed reply.
    static constexpr std::chrono::milliseconds streamingTimeout{120000};
    // A chat-engine request fails after this long without a byte moving.
    static constexpr std::chrono::milliseconds replyIdleTimeout{60000};
    // A longer reply body ends with the network error message.
    static constexpr qint64 maxReplyBytes = 16 * 1024 * 1024;
    static inline const QString renderingComponentText = QStringLiteral("Rendering component...");
    static inline const QString newConversationTitle = QStringLiteral("New Conversation");

    // With the process-wide services.
    explicit ChatViewModel(QObject* parent = nullptr);
    // With the given services (tests pass ones aimed at a fake backend and a scratch folder);
    // they must outlive the model.
    ChatViewModel(VaultService& vault, PromptHistoryStore& promptHistory,
                  ConversationStore& localStore, SupabaseConversationService& remoteService,
                  Settings& settings, QObject* parent = nullptr);
    ~ChatViewModel() override;

    // Published state, in the order the screens know it.
    const QList<ChatMessage>& messages() const { return messages_; }
    void setMessages(QList<ChatMessage> messages);
    const QList<ChatHistoryItem>& history() const { return history_; }
    void setHistory(QList<ChatHistoryItem> history);
    const std::optional<QUuid>& currentConversationId() const { return currentConversationId_; }
    void setCurrentConversationId(std::optional<QUuid> id);
    bool isSidebarVisible() const { return isSidebarVisible_; }
    void setIsSidebarVisible(bool visible);
    const QString& inputText() const { return inputText_; }
    void setInputText(QString text);
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading);
    const std::optional<ThinkingPhase>& thinkingPhase() const { return thinkingPhase_; }
    void setThinkingPhase(std::optional<ThinkingPhase> phase);
    bool showVaultSuccessToast() const { return showVaultSuccessToast_; }
    void setShowVaultSuccessToast(bool show);
    ResponseMode selectedResponseMode() const { return selectedResponseMode_; }
    void setSelectedResponseMode(ResponseMode mode);
    double clarityScore() const { return clarityScore_; }
    void setClarityScore(double score);
    bool isShowingAddVaultItem() const { return isShowingAddVaultItem_; }
    void setIsShowingAddVaultItem(bool showing);
    const std::optional<VaultCategory>& preferredVaultCategory() const
    {
        return preferredVaultCategory_;
    }
    void setPreferredVaultCategory(std::optional<VaultCategory> category);
    const std::optional<QUuid>& pendingVaultDocId() const { return pendingVaultDocId_; }
    void setPendingVaultDocId(std::optional<QUuid> id);
    int vaultSaveCount() const { return vaultSaveCount_; }
    void setVaultSaveCount(int count);
    const QList<VaultDocument>& selectedDocuments() const { return selectedDocuments_; }
    void setSelectedDocuments(QList<VaultDocument> documents);
    bool isShowingDocumentSuggestions() const { return isShowingDocumentSuggestions_; }
    void setIsShowingDocumentSuggestions(bool showing);
    const QList<VaultDocument>& documentSuggestions() const { return documentSuggestions_; }
    void setDocumentSuggestions(QList<VaultDocument> documents);
    const QList<VaultDocument>& allVaultDocuments() const { return allVaultDocuments_; }
    void setAllVaultDocuments(QList<VaultDocument> documents);
    // Set while allVaultDocuments came from a read that stopped short of the list's end.
    const std::optional<ShortRead>& allVaultDocumentsShortRead() const
    {
        return allVaultDocumentsShortRead_;
    }

    // The chat engine's status follower while a reply is prepared; the engine stops it.
    QObject* statusTask() const { return statusTask_.data(); }
    void setStatusTask(QObject* task) { statusTask_ = task; }
    // The connection for streamed replies, made on first use.
    HttpClient& streamingSession();
    ConversationStore& localStore() const { return localStore_; }
    SupabaseConversationService& remoteService() const { return remoteService_; }
    Settings& settings() const { return settings_; }

    const std::optional<QUuid>& userId() const { return userId_; }
    // Any id, the same one included, reloads the Vault documents in the background; none keeps
    // them as they are. Views built for a user hear of another one through userIdChanged.
    void setUserId(std::optional<QUuid> id);

    // Shows the Vault-save toast; it hides itself three seconds later.
    void showVaultSaveToast();

    // The user's conversations from the backend, or the local files without a user or when the
    // backend cannot be read; opens the newest, or starts a first one when there is none.
    QCoro::Task<void> loadConversations();
    // Replaces allVaultDocuments with the user's documents. Of fetches that overlap, a result
    // older than one already applied is dropped. Never throws.
    QCoro::Task<void> fetchVaultDocumentsForMentions();
    // Offers the Vault documents whose titles contain what follows a trailing "@" word.
    void updateDocumentSuggestions();
    // Mentions the document and takes the trailing "@" word out of the text.
    void selectDocumentSuggestion(const VaultDocument& document);
    // A "New Conversation", stored locally and for a user in the backend, listed first and open.
    QCoro::Task<void> startNewConversation();
    // Writes the listed conversation with the open messages to this user's local files.
    void persistConversationLocally(const QUuid& conversationId);
    // Stores the conversation row and the message in the backend for the signed-in user; carries
    // on after the model is gone. Failures are dropped.
    QCoro::Task<void> syncConversationRemote(ChatMessage message, QUuid conversationId);
    // Stores the item's prompt as a template document of the user, then marks the item, reloads
    // the documents and shows the toast. Whether the document was stored: false without a user
    // or when the insert failed (nothing is marked then).
    QCoro::Task<bool> saveHistoryItemAsTemplate(PromptHistoryItem item, QString title);

    // --- The chat engine. ---
    // Copies a reply's text and pastes it where the user allows; the owner passes the paste
    // service's copyAndPaste. Without one, replies are not copied.
    using CopyReply = std::function<void(const QString&)>;
    void setCopyReply(CopyReply copy) { copyReply_ = std::move(copy); }
    // The prompt workflow's webhook; the configured one unless set.
    const QUrl& promptWebhookUrl() const { return promptWebhookUrl_; }
    void setPromptWebhookUrl(QUrl url) { promptWebhookUrl_ = std::move(url); }

    // Sends the composer's text, with the documents mentioned, as the open conversation's next
    // message; `text`, when given, replaces only what the workflow is told. Does nothing for a
    // blank composer or without an open conversation.
    void sendMessage(std::optional<QString> text = std::nullopt);
    // Sends a form's answers, written out as text, as the next message and marks the form's
    // message answered. True when it sent; answers that give no text send and mark nothing.
    bool submitInteractiveResponse(const QUuid& messageId, const InteractiveResponse& responses,
                                   const QList<InteractiveElement>& elements);
    // Sends the request and reads the streamed reply into one assistant message of the
    // conversation (or an error message), stored locally and, for a reply, in the backend; the
    // reply's text is copied unless it asks for a component. Never throws.
    QCoro::Task<void> streamResponse(HttpRequest request, QUuid conversationId);

Q_SIGNALS:
    void messagesChanged();
    void historyChanged();
    void currentConversationIdChanged();
    void isSidebarVisibleChanged();
    void inputTextChanged();
    void isLoadingChanged();
    void thinkingPhaseChanged();
    void showVaultSuccessToastChanged();
    void selectedResponseModeChanged();
    void clarityScoreChanged();
    void isShowingAddVaultItemChanged();
    void preferredVaultCategoryChanged();
    void pendingVaultDocIdChanged();
    void vaultSaveCountChanged();
    void selectedDocumentsChanged();
    void isShowingDocumentSuggestionsChanged();
    void documentSuggestionsChanged();
    void allVaultDocumentsChanged();
    void allVaultDocumentsShortReadChanged();
    void userIdChanged();
    // A history item's "Save as template" did not store the template (refused, or its outcome
    // not known: `unconfirmed`); told where the user is, for the user who asked.
    void templateNotSaved(const QString& title, const QString& reason, bool unconfirmed);

private:
    void openConversation(const QUuid& id, const QList<ChatMessage>& messages);
    HttpRequest chatRequest(const QJsonObject& body) const;
    // The sync task and the reply task of one message.
    void startReplyTasks(const ChatMessage& userMessage, HttpRequest request,
                         const QUuid& conversationId);
    QCoro::Task<void> runReply(HttpRequest request, QUuid conversationId);
    void stopStatusTask();
    void finishWithError(const QString& text, const QUuid& conversationId);

    VaultService& vault_;
    PromptHistoryStore& promptHistory_;
    ConversationStore& localStore_;
    SupabaseConversationService& remoteService_;
    Settings& settings_;

    QList<ChatMessage> messages_;
    QList<ChatHistoryItem> history_;
    std::optional<QUuid> currentConversationId_;
    bool isSidebarVisible_ = false;
    QString inputText_;
    bool isLoading_ = false;
    std::optional<ThinkingPhase> thinkingPhase_;
    bool showVaultSuccessToast_ = false;
    ResponseMode selectedResponseMode_ = ResponseMode::Normal;
    double clarityScore_ = 0;
    bool isShowingAddVaultItem_ = false;
    std::optional<VaultCategory> preferredVaultCategory_;
    std::optional<QUuid> pendingVaultDocId_;
    int vaultSaveCount_ = 0;
    QList<VaultDocument> selectedDocuments_;
    bool isShowingDocumentSuggestions_ = false;
    QList<VaultDocument> documentSuggestions_;
    QList<VaultDocument> allVaultDocuments_;
    std::optional<ShortRead> allVaultDocumentsShortRead_;

    QPointer<QObject> statusTask_;
    std::unique_ptr<HttpClient> streamingSession_;
    CopyReply copyReply_;
    QUrl promptWebhookUrl_;
    std::optional<QUuid> userId_;

    // Each Vault fetch takes the next number; a result older than the one applied is dropped.
    quint64 vaultFetchStarted_ = 0;
    quint64 vaultFetchApplied_ = 0;
};

} // namespace zered
