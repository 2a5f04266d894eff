#pragma once

// The prompt bar's view model. Its state and signals are in place so the floating root view
// and the bar's views can bind to it; the logic of its operations (sending a prompt, reply
// handling, the user and the Vault list, screenshots and images) is still to come.

#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/PromptSummary.h"
#include "model/ThinkingPhase.h"
#include "model/VaultDocument.h"
#include "promptbar/AttachedImage.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

class DesktopViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(bool isThinking READ isThinking WRITE setIsThinking NOTIFY isThinkingChanged)
    Q_PROPERTY(QString lastAIMessage READ lastAIMessage WRITE setLastAIMessage NOTIFY
                   lastAIMessageChanged)
    Q_PROPERTY(QString lastBuiltPrompt READ lastBuiltPrompt WRITE setLastBuiltPrompt NOTIFY
                   lastBuiltPromptChanged)
    Q_PROPERTY(bool isFetchingVaultItems READ isFetchingVaultItems WRITE setIsFetchingVaultItems
                   NOTIFY isFetchingVaultItemsChanged)
    Q_PROPERTY(QUuid conversationId READ conversationId NOTIFY conversationIdChanged)
public:
    // The image to go with the next prompt.
    using AttachedImage = zered::AttachedImage;

    explicit DesktopViewModel(QObject* parent = nullptr);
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

    // Not published.
    QString lastSubmittedText;
    std::optional<QString> sessionOriginalIntent;
    bool isOnboardingMode = false;

    // Operations (still to be written).
    void startNewSession();
    void sendPrompt(const std::optional<QString>& text = std::nullopt);
    void selectMentionedDocument(const VaultDocument& document);
    void fetchVaultItems();
    void submitInteractiveResponses(const InteractiveResponse& response);
    void skipClarification();
    void captureScreenshot();
    void pickImage();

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

private:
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
};

} // namespace zered
