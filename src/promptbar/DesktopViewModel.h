#pragma once

// The prompt bar's view model: the intent being typed, the request to the prompt workflow with
// its documents, templates and image, the reply (questions, a summary or a final prompt, or why
// none came), and the signed-in user's Vault items for the "@" and "#" menus. It belongs to
// whoever is signed in: another user finds it as new.

#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/PromptSummary.h"
#include "model/ThinkingPhase.h"
#include "model/VaultDocument.h"
#include "promptbar/AttachedImage.h"
#include "promptbar/DesktopViewModelServices.h"
#include "promptbar/PromptFailure.h"
#include "promptbar/PromptRequest.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

struct PromptReply;
struct PromptRunOutcome;

class DesktopViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(bool isThinking READ isThinking WRITE setIsThinking NOTIFY isThinkingChanged)
    Q_PROPERTY(
        QString lastAIMessage READ lastAIMessage WRITE setLastAIMessage NOTIFY lastAIMessageChanged)
    Q_PROPERTY(QString lastBuiltPrompt READ lastBuiltPrompt WRITE setLastBuiltPrompt NOTIFY
                   lastBuiltPromptChanged)
    Q_PROPERTY(bool isFetchingVaultItems READ isFetchingVaultItems WRITE setIsFetchingVaultItems
                   NOTIFY isFetchingVaultItemsChanged)
    Q_PROPERTY(QUuid conversationId READ conversationId NOTIFY conversationIdChanged)
public:
    // The image to go with the next prompt, kept as the JPEG that is sent.
    using AttachedImage = zered::AttachedImage;

    // With the process-wide services.
    explicit DesktopViewModel(QObject* parent = nullptr);
    // With the given services (tests pass fakes); a missing one turns its feature off.
    explicit DesktopViewModel(DesktopViewModelServices services, QObject* parent = nullptr);
    ~DesktopViewModel() override;

    // Published state, in the order the views know it.
    const QString& inputText() const { return inputText_; }
    void setInputText(const QString& text);
    bool isThinking() const { return isThinking_; }
    void setIsThinking(bool thinking);
    const std::optional<ThinkingPhase>& thinkingPhase() const { return thinkingPhase_; }
    void setThinkingPhase(std::optional<ThinkingPhase> phase);
    const QString& lastAIMessage() const { return lastAIMessage_; }
    void setLastAIMessage(const QString& message);
    const QString& lastBuiltPrompt() const { return lastBuiltPrompt_; }
    void setLastBuiltPrompt(const QString& prompt);
    const std::optional<PromptSummary>& promptSummary() const { return promptSummary_; }
    void setPromptSummary(std::optional<PromptSummary> summary);
    const std::optional<QDateTime>& lastPromptRequestTime() const { return lastPromptRequestTime_; }
    void setLastPromptRequestTime(std::optional<QDateTime> time);
    const QList<InteractiveElement>& interactiveElements() const { return interactiveElements_; }
    void setInteractiveElements(const QList<InteractiveElement>& elements);
    const std::optional<QUuid>& currentMessageId() const { return currentMessageId_; }
    void setCurrentMessageId(std::optional<QUuid> id);
    const QList<VaultDocument>& selectedDocuments() const { return selectedDocuments_; }
    void setSelectedDocuments(const QList<VaultDocument>& documents);
    const QList<VaultDocument>& allVaultItems() const { return allVaultItems_; }
    void setAllVaultItems(const QList<VaultDocument>& items);
    bool isFetchingVaultItems() const { return isFetchingVaultItems_; }
    void setIsFetchingVaultItems(bool fetching);
    const std::optional<AttachedImage>& attachedImage() const { return attachedImage_; }
    void setAttachedImage(std::optional<AttachedImage> image);
    const std::optional<QUuid>& userId() const { return userId_; }
    void setUserId(std::optional<QUuid> id);
    QUuid conversationId() const { return conversationId_; }
    // Why the last request made no prompt, until the user types, sends or starts over.
    const std::optional<PromptFailure>& promptFailure() const { return promptFailure_; }
    void setPromptFailure(std::optional<PromptFailure> failure);

    // Not published.
    QString lastSubmittedText;
    std::optional<QString> sessionOriginalIntent;
    // The guided first prompt's own model: its requests ask for no questions, and a reset drops
    // the replies of the requests sent before it.
    bool isOnboardingMode = false;

    // A new conversation id and an empty bar. A request still on its way is not cancelled: its
    // reply is handled under the new session until a newer request is sent (not in onboarding
    // mode; a change of the signed-in user drops it too).
    void startNewSession();
    // Sends `text`, or the bar's trimmed text when none is given; an empty text sends nothing.
    void sendPrompt(const std::optional<QString>& text = std::nullopt);
    // Adds the item (once) and takes a trailing "#" word out of the text.
    void selectMentionedDocument(const VaultDocument& document);
    // Reloads the user's Vault items, or looks the user up first when there is none.
    void fetchVaultItems();
    // Sends the answers as the next message; answers that make no text leave the questions.
    void submitInteractiveResponses(const InteractiveResponse& response);
    // Asks the workflow to stop asking and produce the prompt.
    void skipClarification();
    // Attaches a screenshot of the first screen, taken without our own windows.
    void captureScreenshot();
    // Attaches an image file the user picks.
    void pickImage();

    // Looks the signed-in user up; sets the id and loads the Vault items when there is one.
    QCoro::Task<void> loadUserId();
    // Applies one reply body with a status below 400, as the answer to the current session's
    // request.
    void handlePromptReply(const QByteArray& body);

    // The document item of a request body.
    static QJsonObject vaultDocumentPayload(const VaultDocument& document);
    // The request fields for `message` with the current user, session, language and selection.
    PromptRequestFields requestFields(const QString& message) const;

Q_SIGNALS:
    void inputTextChanged();
    void isThinkingChanged();
    void thinkingPhaseChanged();
    void lastAIMessageChanged();
    void lastBuiltPromptChanged();
    void promptSummaryChanged();
    void lastPromptRequestTimeChanged();
    void interactiveElementsChanged();
    void currentMessageIdChanged();
    void selectedDocumentsChanged();
    void allVaultItemsChanged();
    void isFetchingVaultItemsChanged();
    void attachedImageChanged();
    void userIdChanged();
    void conversationIdChanged();
    void promptFailureChanged();
    // Someone else is signed in now (or nobody): the bar has started anew, with nothing of the
    // earlier user's.
    void signedInUserChanged();

private:
    // What a failed send puts back in the bar.
    struct SentInput
    {
        QString text;
        QList<VaultDocument> documents;
        std::optional<AttachedImage> image;
    };

    void start();
    // `ownIntent`: what a failure puts back in the bar (the user's own words, never answers).
    // `startsIntent`: the message is a new intent rather than answers to the session's questions.
    void sendMessage(const QString& message, const std::optional<QString>& ownIntent,
                     bool startsIntent);
    // `intent`: what the request's final prompt is recorded under.
    QCoro::Task<void> performRequest(PreparedPromptRequest request, SentInput sent,
                                     std::optional<QString> intent);
    // A request that made no prompt: what the log says, and what the user is told.
    struct Unusable
    {
        QString reason;
        PromptFailure failure;
    };
    // Why the request no longer answers what the bar shows; empty while it does.
    QString supersededReason(quint64 serial, quint64 session) const;
    // `ownSession`: the request was sent in the session the bar shows now.
    void applyReply(const PromptReply& reply, const std::optional<QString>& intent,
                    bool ownSession);
    // Why a 200 answer, read as `reply`, gives the bar nothing to show or paste (empty, not
    // UTF-8, an HTML page, a failure the workflow reports, no prompt in it); none when it does.
    static std::optional<Unusable>
    unusableReply(const QByteArray& body, const QByteArray& contentType, const PromptReply& reply);
    // Why a request that got no usable answer failed.
    static Unusable failedRequest(const PromptRunOutcome& outcome);
    void restoreAfterFailure(const SentInput& sent);
    QCoro::Task<void> loadVaultItems(QUuid userId);
    // The user source says the signed-in user changed: the bar follows at once when it can tell
    // who it is now, and looks the user up in any case.
    void signedInUserMayHaveChanged();
    QCoro::Task<void> followSignedInUser();
    // Starts the bar anew for `id`: nothing of the earlier user's stays, and nothing still on
    // its way for them lands.
    void beginForUser(std::optional<QUuid> id);
    // The user a request is sent for, when the model knows who is signed in.
    std::optional<std::optional<QUuid>> requestUser() const;
    QCoro::Task<void> runScreenshot();
    // Makes the attachment off the GUI thread, from `image` or else from the file at `path`.
    QCoro::Task<void> attach(QImage image, QString path, QString name);
    QString language() const;

    DesktopViewModelServices services_;
    // Bumped by startNewSession(): a request remembers the value it started under.
    quint64 sessionGeneration_ = 0;
    // Bumped when the signed-in user changes: replies for the earlier one are dropped.
    quint64 userGeneration_ = 0;
    // Bumped by every look-up of the signed-in user: only the newest answer is taken.
    quint64 userLookup_ = 0;
    // A look-up has answered (or the source told who is signed in): a different user after
    // that is a change of user, not the first news of one.
    bool userKnown_ = false;
    // Bumped by every capture or pick, and by a reset: only the newest one attaches.
    quint64 attachmentGeneration_ = 0;
    // The newest request: only its reply is shown, copied and recorded, and only its failure
    // ends the thinking row.
    quint64 requestSerial_ = 0;

    QString inputText_;
    bool isThinking_ = false;
    std::optional<ThinkingPhase> thinkingPhase_;
    QString lastAIMessage_;
    QString lastBuiltPrompt_;
    std::optional<PromptSummary> promptSummary_;
    std::optional<QDateTime> lastPromptRequestTime_;
    QList<InteractiveElement> interactiveElements_;
    std::optional<QUuid> currentMessageId_;
    QList<VaultDocument> selectedDocuments_;
    QList<VaultDocument> allVaultItems_;
    bool isFetchingVaultItems_ = false;
    std::optional<AttachedImage> attachedImage_;
    std::optional<QUuid> userId_;
    QUuid conversationId_ = QUuid::createUuid();
    std::optional<PromptFailure> promptFailure_;
};

} // namespace zered
