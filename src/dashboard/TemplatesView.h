#pragma once

#include "model/VaultDocument.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace zered {

class ActivityIndicator;
class ChatViewModel;
class ClipboardWriter;
class DocumentPreviewLoader;
class PillButton;
class TemplateCard;
class TemplatesEmptyState;
class VaultService;
class ZeredStrings;

// What the open template's panel reports back to the tab.
struct TemplateDetailCallbacks
{
    std::function<void()> onDismiss;
    std::function<void()> onDelete;
    std::function<void(const QString& title)> onRename;
    std::function<void(const QString& title, const QString& content)> onSave;
    std::function<void(const QStringList& tags)> onUpdateTags;
};

// The panel a template opens in (the Vault's document detail view, given no folders), with the
// way to hand it the tab's newest copy of the document.
struct TemplateDetailPanel
{
    QWidget* widget = nullptr;
    std::function<void(const VaultDocument&)> setDocument;
};
using TemplateDetailFactory = std::function<TemplateDetailPanel(
    const VaultDocument&, TemplateDetailCallbacks, QWidget* host)>;

// What the tab uses besides the shared view model; the process-wide ones (and the Vault's
// document detail view) where left empty.
struct TemplatesViewServices
{
    VaultService* vault = nullptr;
    ClipboardWriter* clipboard = nullptr;
    ZeredStrings* strings = nullptr;
    TemplateDetailFactory detail;
    // Where the Vault's detail view fetches previews.
    DocumentPreviewLoader* previewLoader = nullptr;
};

// The Templates tab: the user's template documents as a two-column grid of cards, opened in
// the document detail panel for renaming, editing and tagging, deleted from a card or the
// panel, and a button that asks the main window for the new-template sheet. Every change goes
// through VaultService and is followed by a reload of ChatViewModel::allVaultDocuments. A
// failed change is dropped without a word (the grid then shows what is stored).
class TemplatesView : public QWidget
{
    Q_OBJECT
public:
    TemplatesView(QUuid userId, ChatViewModel& chatViewModel, TemplatesViewServices services = {},
                  QWidget* parent = nullptr);
    ~TemplatesView() override;

    // The template documents of allVaultDocuments, in that list's order.
    QList<VaultDocument> templates() const;

    void newTemplate();
    void openTemplate(const VaultDocument& templateDocument);
    QCoro::Task<void> reloadTemplates();
    QCoro::Task<void> deleteTemplateFromCard(VaultDocument templateDocument);
    QCoro::Task<void> deleteTemplateFromPanel(VaultDocument templateDocument);
    QCoro::Task<void> renameTemplate(VaultDocument templateDocument, QString title);
    QCoro::Task<void> updateTemplateDocument(VaultDocument templateDocument, QString title,
                                             QString content);
    QCoro::Task<void> updateTemplateTags(VaultDocument templateDocument, QStringList tags);

    bool isLoading() const { return isLoading_; }
    const std::optional<VaultDocument>& selectedTemplate() const { return selectedTemplate_; }

    // Its widgets (null while absent).
    QList<TemplateCard*> cards() const;
    TemplatesEmptyState* emptyState() const { return empty_; }
    ActivityIndicator* spinner() const { return spinner_; }
    PillButton* newTemplateButton() const { return newButton_; }
    QWidget* detailPanel() const { return panel_.widget; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void rebuild();
    void setSelectedTemplate(std::optional<VaultDocument> document);
    // The open template takes a change only when it is the template that changed.
    void patchSelected(const QUuid& id, const std::function<void(VaultDocument&)>& change);

    QUuid userId_;
    QPointer<ChatViewModel> chatViewModel_;
    VaultService& vault_;
    // Made when no clipboard is given; declared before the reference that may point at it.
    std::unique_ptr<ClipboardWriter> ownClipboard_;
    ClipboardWriter& clipboard_;
    ZeredStrings& strings_;
    TemplateDetailFactory detailFactory_;

    bool isLoading_ = false;
    bool reloadedOnShow_ = false;
    std::optional<VaultDocument> selectedTemplate_;

    QWidget* background_;
    QWidget* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    PillButton* newButton_ = nullptr;
    QWidget* body_ = nullptr;
    TemplatesEmptyState* empty_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    QGridLayout* grid_ = nullptr;
    TemplateDetailPanel panel_;
};

} // namespace zered
