#include "promptbar/DesktopViewModel.h"

namespace zered {

DesktopViewModel::DesktopViewModel(QObject* parent) : QObject(parent) {}

DesktopViewModel::~DesktopViewModel() = default;

// Every write notifies; equal values are filtered only where the type compares cheaply.

void DesktopViewModel::setInputText(const QString& text)
{
    if (inputText_ == text)
        return;
    inputText_ = text;
    Q_EMIT inputTextChanged();
}

void DesktopViewModel::setIsThinking(bool thinking)
{
    if (isThinking_ == thinking)
        return;
    isThinking_ = thinking;
    Q_EMIT isThinkingChanged();
}

void DesktopViewModel::setThinkingPhase(std::optional<ThinkingPhase> phase)
{
    thinkingPhase_ = phase;
    Q_EMIT thinkingPhaseChanged();
}

void DesktopViewModel::setLastAIMessage(const QString& message)
{
    if (lastAIMessage_ == message)
        return;
    lastAIMessage_ = message;
    Q_EMIT lastAIMessageChanged();
}

void DesktopViewModel::setLastBuiltPrompt(const QString& prompt)
{
    if (lastBuiltPrompt_ == prompt)
        return;
    lastBuiltPrompt_ = prompt;
    Q_EMIT lastBuiltPromptChanged();
}

void DesktopViewModel::setPromptSummary(std::optional<PromptSummary> summary)
{
    if (promptSummary_ == summary)
        return;
    promptSummary_ = std::move(summary);
    Q_EMIT promptSummaryChanged();
}

void DesktopViewModel::setLastPromptRequestTime(std::optional<QDateTime> time)
{
    lastPromptRequestTime_ = std::move(time);
    Q_EMIT lastPromptRequestTimeChanged();
}

void DesktopViewModel::setInteractiveElements(const QList<InteractiveElement>& elements)
{
    if (interactiveElements_ == elements)
        return;
    interactiveElements_ = elements;
    Q_EMIT interactiveElementsChanged();
}

void DesktopViewModel::setCurrentMessageId(std::optional<QUuid> id)
{
    currentMessageId_ = id;
    Q_EMIT currentMessageIdChanged();
}

void DesktopViewModel::setSelectedDocuments(const QList<VaultDocument>& documents)
{
    selectedDocuments_ = documents;
    Q_EMIT selectedDocumentsChanged();
}

void DesktopViewModel::setAllVaultItems(const QList<VaultDocument>& items)
{
    allVaultItems_ = items;
    Q_EMIT allVaultItemsChanged();
}

void DesktopViewModel::setIsFetchingVaultItems(bool fetching)
{
    if (isFetchingVaultItems_ == fetching)
        return;
    isFetchingVaultItems_ = fetching;
    Q_EMIT isFetchingVaultItemsChanged();
}

void DesktopViewModel::setAttachedImage(std::optional<AttachedImage> image)
{
    attachedImage_ = std::move(image);
    Q_EMIT attachedImageChanged();
}

void DesktopViewModel::setUserId(std::optional<QUuid> id)
{
    userId_ = id;
    Q_EMIT userIdChanged();
}

void DesktopViewModel::startNewSession() {}
void DesktopViewModel::sendPrompt(const std::optional<QString>&) {}
void DesktopViewModel::selectMentionedDocument(const VaultDocument&) {}
void DesktopViewModel::fetchVaultItems() {}
void DesktopViewModel::submitInteractiveResponses(const InteractiveResponse&) {}
void DesktopViewModel::skipClarification() {}
void DesktopViewModel::captureScreenshot() {}
void DesktopViewModel::pickImage() {}

} // namespace zered
