#include "dashboard/TemplatesView.h"

#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/VaultAnswerWriter.h"
#include "dashboard/DashboardParts.h"
#include "dashboard/TemplateCard.h"
#include "dashboard/TemplatesViewMemory.h"
#include "design/ActivityIndicator.h"
#include "design/AnimationActivity.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/ScrollStyle.h"
#include "design/SharedViews.h"
#include "design/ZeredStrings.h"
#include "platform/x11/ClipboardWriter.h"
#include "vault/DocumentDrafts.h"
#include "vault/DocumentFolderMenu.h" // completes the detail view's inline folderMenu()
#include "vault/FailureNote.h"
#include "vault/ReadNotes.h"
#include "vault/UnsavedEdits.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zered {

using namespace DashboardParts;

namespace {
// The grid's cards are built as many as can be seen at once when it is made; the rest follow in
// slices, each in a turn of the event loop of its own, so a tab switch's first frame waits for no
// card out of sight.
constexpr qsizetype cardSlice = 8;
constexpr int columnTop = 96;
constexpr int sectionSpacing = 32;
constexpr int gridSpacing = 16;

// The cards of the rows that can begin within a page of this height: every row is at least a
// card high, and the grid begins below the top margin and the header.
qsizetype cardsSeenIn(int height)
{
    const int room = height - columnTop - sectionSpacing;
    const int rowStep = TemplateCard::minimumCardHeight + gridSpacing;
    return 2 * std::max(1, (room + rowStep - 1) / rowStep);
}

// The Vault's document detail view, reporting every change it offers to the tab.
TemplateDetailFactory vaultDocumentDetail(ZeredStrings& strings, DocumentPreviewLoader* loader)
{
    return [&strings, loader](const VaultDocument& document, const QList<VaultFolder>& folders,
                              TemplateDetailCallbacks callbacks,
                              QWidget* host) -> TemplateDetailPanel {
        auto* view = new VaultDocumentDetailView(
            document, folders, callbacks.onDismiss, callbacks.onDelete, callbacks.onRename,
            callbacks.onResponsesUpdate,
            [save = callbacks.onSave](const QString& title, const QString& content,
                                      const InteractiveResponse&) { save(title, content); },
            callbacks.onMoveToFolder, callbacks.onUpdateTags, host,
            DocumentDetailServices{loader, &strings});
        const QPointer<VaultDocumentDetailView> guarded(view);
        return {view,
                [guarded](const VaultDocument& next) {
                    if (guarded)
                        guarded->setDocument(next);
                },
                [guarded](const QList<VaultFolder>& next) {
                    if (guarded)
                        guarded->setFolders(next);
                }};
    };
}

// The model's copy of a document, the newest read; none when it has none.
std::optional<VaultDocument> newestIn(const ChatViewModel* model, const QUuid& id)
{
    if (model)
        for (const VaultDocument& document : model->allVaultDocuments())
            if (document.id == id)
                return document;
    return std::nullopt;
}
} // namespace

QList<QFont> TemplatesView::firstFrameFonts()
{
    return {Fonts::display(28, QFont::Black),
            Fonts::display(17, QFont::Bold),
            Fonts::display(14, QFont::Bold),
            Fonts::display(13, QFont::Bold),
            Fonts::instrumentSans(13),
            Fonts::instrumentSans(12),
            Fonts::instrumentSans(12, QFont::Medium)};
}

TemplatesView::TemplatesView(QUuid userId, ChatViewModel& chatViewModel,
                             TemplatesViewServices services, QWidget* parent)
    : QWidget(parent)
    , userId_(userId)
    , chatViewModel_(&chatViewModel)
    , vault_(services.vault ? *services.vault : VaultService::shared())
    , clipboard_(services.clipboard ? *services.clipboard
                                    : *(ownClipboard_ = std::make_unique<QtClipboardWriter>()))
    , strings_(services.strings ? *services.strings : ZeredStrings::shared())
    , answers_(services.answers ? *services.answers : VaultAnswerWriter::of(vault_))
    , detailFactory_(services.detail ? std::move(services.detail)
                                     : vaultDocumentDetail(strings_, services.previewLoader))
    , memory_(&TemplatesViewMemory::of(chatViewModel))
{
    memory_->view = this;
    memory_->vault = &vault_;
    UnsavedEdits::shared().addAnswers(answers_);
    setObjectName(QStringLiteral("templatesView"));
    background_ = new ZeredPageBackground(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new ShadowCanvas;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(28, columnTop, 28, 40);
    column_->setSpacing(sectionSpacing);
    // Between the header and the grid: the note that the documents' read stopped short (so
    // templates may be missing), then that of a delete not done, where the card of the template
    // it names stays.
    readNote_ = new FailureNote(content_);
    readNote_->setObjectName(QStringLiteral("templatesReadNote"));
    readNote_->hide();
    column_->addWidget(readNote_);
    deleteNote_ = new FailureNote(content_);
    deleteNote_->setObjectName(QStringLiteral("templatesDeleteNote"));
    deleteNote_->hide();
    column_->addWidget(deleteNote_);
    // Beside it, a new template not stored after its sheet closed, to try again.
    unsavedNote_ = new FailureNote(content_);
    unsavedNote_->setObjectName(QStringLiteral("templatesUnsavedNote"));
    unsavedNote_->hide();
    column_->addWidget(unsavedNote_);
    connect(unsavedNote_->action(QString()), &QAbstractButton::clicked, this,
            &TemplatesView::retryUnsaved);
    scroll->setWidget(content_);
    ScrollStyle::makeQuiet(scroll);
    scroll_ = scroll;

    connect(&chatViewModel, &ChatViewModel::allVaultDocumentsChanged, this,
            &TemplatesView::rebuild);
    connect(&chatViewModel, &ChatViewModel::allVaultDocumentsShortReadChanged, this,
            &TemplatesView::refreshReadNote);
    connect(&strings_, &ZeredStrings::languageChanged, this, &TemplatesView::rebuild);
    connect(&answers_, &VaultAnswerWriter::settled, this, &TemplatesView::settleAnswers);
    // Kept while the user is here: told at once; otherwise at the next visit.
    connect(memory_.data(), &TemplatesViewMemory::unsavedKept, this, [this] {
        if (memory_ && !isHidden())
            showUnsaved(memory_->takeUnsaved());
    });
    // In a sheet again (Try again, or New Template), it is no longer to tell.
    connect(memory_.data(), &TemplatesViewMemory::templateDraftTaken, this,
            [this](const QUuid& id) {
                if (unsaved_ && unsaved_->document.id == id)
                    showUnsaved(std::nullopt);
            });
    rebuild();
}

TemplatesView::~TemplatesView()
{
    // The widget's pieces go after this, their motion with them.
    disconnect(restAfter_);
}

QList<VaultDocument> TemplatesView::templates() const
{
    QList<VaultDocument> out;
    if (!chatViewModel_)
        return out;
    for (const VaultDocument& document : chatViewModel_->allVaultDocuments())
        if (document.category.toRaw() == QLatin1String("template"))
            out.append(document);
    return out;
}

void TemplatesView::resizeEvent(QResizeEvent*)
{
    background_->setGeometry(rect());
    scroll_->setGeometry(rect());
    if (panel_.widget)
        panel_.widget->setGeometry(rect());
    // Grown taller while the later cards wait: those that can now be seen come at once.
    if (grid_ && !unbuiltCards_.isEmpty())
        buildCards(cardsSeenIn(height()) - cardsBuilt_);
}

void TemplatesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        startVisit();
    } else {
        ensureBuilt();
    }
}

void TemplatesView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden itself, not with its window: the user went to another page.
    if (isHidden())
        endVisit();
}

void TemplatesView::startVisit()
{
    if (memory_) {
        // What the last visit left to tell or to finish.
        if (memory_->failedDelete)
            showDeleteFailure(std::exchange(memory_->failedDelete, std::nullopt));
        if (std::optional<UnsavedTemplate> unsaved = memory_->takeUnsaved())
            showUnsaved(std::move(unsaved));
        const std::optional<VaultDocument> left = memory_->drafts.takeReopen();
        // Still one of the user's templates; otherwise its draft waits, unseen.
        const QList<VaultDocument> list = templates();
        const auto same = std::find_if(list.cbegin(), list.cend(), [&left](const VaultDocument& d) {
            return left && d.id == left->id;
        });
        if (same != list.cend() && !selectedTemplate_)
            openTemplate(*same);
    }
    reloadTemplates();
}

void TemplatesView::endVisit()
{
    // An edit not stored in the open template comes back with the next visit (the main window
    // makes the tab anew for it), for the same user only. A note told stays told.
    if (memory_ && chatViewModel_ && chatViewModel_->userId() == userId_)
        memory_->drafts.leave(detailView());
    setSelectedTemplate(std::nullopt);
    showDeleteFailure(std::nullopt);
    // What was typed stays for the next new-template sheet.
    showUnsaved(std::nullopt);
}

void TemplatesView::rebuild()
{
    // Out of sight the widgets wait until they are shown or asked for: a tab made for a switch
    // is shown at once, and its first show puts the spinner in place of a grid built for nothing.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    build();
}

void TemplatesView::build()
{
    stale_ = false;
    ++buildGeneration_;
    unbuiltCards_.clear();
    disconnect(restAfter_);
    // The keyboard stays where it was as the page is made anew (a template saved or deleted
    // rebuilds it): on the new-template button, or on the card of the same template.
    QWidget* focus = QApplication::focusWidget();
    const bool onNewButton = focus && header_ && (focus == header_ || header_->isAncestorOf(focus));
    std::optional<QUuid> onCard;
    for (QWidget* w = focus; w && body_ && w != body_; w = w->parentWidget())
        if (const auto* card = qobject_cast<const TemplateCard*>(w)) {
            onCard = card->templateDocument().id;
            break;
        }
    // The spinner of a reload stands in for the cards a while: the keyboard waits on the
    // new-template button and goes back to its card when the grid returns.
    if (isLoading_ && onCard) {
        cardAfterLoad_ = onCard;
        onCard.reset();
    } else if (!isLoading_) {
        if (onNewButton && cardAfterLoad_)
            onCard = cardAfterLoad_;
        cardAfterLoad_.reset();
    }
    // Header: caption and title, the new-template button at the bottom of the row.
    if (header_) {
        header_->hide();
        header_->deleteLater();
    }
    header_ = new QWidget(content_);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(8);
    headings->addWidget(new ZeredSectionLabel(QStringLiteral("TEMPLATES"), header_), 0,
                        Qt::AlignLeft);
    headings->addWidget(Labels::text(
        text(strings_, QStringLiteral("Reusable prompts"), QStringLiteral("Prompts réutilisables")),
        Fonts::display(28, QFont::Black, -0.5), Color::zeredTextPrimary(), header_,
        Labels::Clicks::PassThrough));
    headerRow->addLayout(headings);
    headerRow->addStretch(1);
    newButton_ = new PillButton(header_);
    newButton_->setText(
        text(strings_, QStringLiteral("New Template →"), QStringLiteral("Nouveau template →")));
    newButton_->setLook(capsuleLook(QStringLiteral("plus"), Fonts::display(13, QFont::Bold),
                                    Qt::white, Color::charcoal(), QMargins(18, 10, 18, 10)));
    connect(newButton_, &QAbstractButton::clicked, this, &TemplatesView::newTemplate);
    headerRow->addWidget(newButton_, 0, Qt::AlignBottom);
    column_->insertWidget(0, header_);

    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(content_);
    empty_ = nullptr;
    spinner_ = nullptr;
    grid_ = nullptr;
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    const QList<VaultDocument> list = templates();
    if (isLoading_) {
        // The spinner stands in for the grid even when templates are already known.
        auto* row = new QHBoxLayout;
        spinner_ = new ActivityIndicator(20, body_);
        spinner_->setColor(Color::systemGray());
        row->addStretch(1);
        row->addWidget(spinner_);
        row->addStretch(1);
        bodyLayout->addSpacing(60);
        bodyLayout->addLayout(row);
    } else if (list.isEmpty()) {
        // A list read that stopped short says so above; that none of its first rows is a
        // template is no "No templates yet".
        if (!chatViewModel_ || !chatViewModel_->allVaultDocumentsShortRead()) {
            empty_ = new TemplatesEmptyState([this] { newTemplate(); }, strings_, body_);
            bodyLayout->addWidget(empty_);
        }
    } else {
        grid_ = new QGridLayout;
        grid_->setHorizontalSpacing(gridSpacing);
        grid_->setVerticalSpacing(gridSpacing);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
        bodyLayout->addLayout(grid_);
        unbuiltCards_ = list;
        cardsBuilt_ = 0;
        buildCards(cardsSeenIn(height()));
        buildLaterCardsSoon();
    }
    bodyLayout->addStretch(1);
    column_->insertWidget(column_->indexOf(unsavedNote_) + 1, body_, 1);
    refreshDeleteNote();
    refreshReadNote();
    refreshUnsavedNote();
    if (onNewButton || cardAfterLoad_)
        newButton_->setFocus(Qt::OtherFocusReason);
    if (onCard) {
        const auto isOnCard = [&onCard](const VaultDocument& document) {
            return document.id == *onCard;
        };
        // A card further down than the first batch is made now rather than losing the keyboard.
        if (std::any_of(unbuiltCards_.cbegin(), unbuiltCards_.cend(), isOnCard))
            buildCards(unbuiltCards_.size());
        const QList<TemplateCard*> cards = body_->findChildren<TemplateCard*>();
        const auto same = std::find_if(cards.cbegin(), cards.cend(), [&](TemplateCard* card) {
            return isOnCard(card->templateDocument());
        });
        // A card gone with its template leaves the keyboard on the button that adds one.
        if (same != cards.cend())
            (*same)->setFocus(Qt::OtherFocusReason);
        else
            newButton_->setFocus(Qt::OtherFocusReason);
    }
}

void TemplatesView::buildCards(qsizetype count)
{
    const qsizetype end = std::clamp<qsizetype>(count, 0, unbuiltCards_.size());
    for (qsizetype i = 0; i < end; ++i, ++cardsBuilt_) {
        const VaultDocument document = unbuiltCards_[i];
        auto* card = new TemplateCard(
            document, [this, document] { deleteTemplateFromCard(document); }, clipboard_, strings_,
            body_);
        connect(card, &TemplateCard::opened, this, [this, document] { openTemplate(document); });
        grid_->addWidget(card, int(cardsBuilt_ / 2), int(cardsBuilt_ % 2));
        // Shown at once on a grid on screen: the layout counts it from its next pass.
        if (body_->isVisible())
            card->show();
    }
    unbuiltCards_.remove(0, end);
}

void TemplatesView::buildLaterCardsSoon()
{
    if (unbuiltCards_.isEmpty())
        return;
    const quint64 generation = buildGeneration_;
    const auto buildSoon = [this, generation] {
        QTimer::singleShot(0, this, [this, generation] { buildLaterCards(generation); });
    };
    // While anything moves (the tab fading in), a card added out of sight costs a frame of the
    // motion: the picture a fade shows is taken again, the page laid out and drawn again. The rest
    // of the grid waits until all is at rest, where a long frame stops nothing.
    AnimationActivity& activity = AnimationActivity::shared();
    if (activity.isAnyRunning()) {
        restAfter_ = connect(&activity, &AnimationActivity::settled, this, [this, buildSoon] {
            disconnect(restAfter_);
            buildSoon();
        });
        return;
    }
    buildSoon();
}

void TemplatesView::buildLaterCards(quint64 generation)
{
    if (generation != buildGeneration_ || unbuiltCards_.isEmpty())
        return;
    buildCards(cardSlice);
    // The new rows are laid out all the way up, the page's height with them, before anything is
    // drawn: the grid would otherwise be drawn squeezed into the height it had, for a frame or two.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    buildLaterCardsSoon();
}

void TemplatesView::ensureBuilt() const
{
    auto* self = const_cast<TemplatesView*>(this);
    if (stale_)
        self->build();
    // Whoever asks for the widgets gets all of them.
    if (!unbuiltCards_.isEmpty())
        self->buildCards(unbuiltCards_.size());
}

TemplatesEmptyState* TemplatesView::emptyState() const
{
    ensureBuilt();
    return empty_;
}

ActivityIndicator* TemplatesView::spinner() const
{
    ensureBuilt();
    return spinner_;
}

PillButton* TemplatesView::newTemplateButton() const
{
    ensureBuilt();
    return newButton_;
}

QList<TemplateCard*> TemplatesView::cards() const
{
    ensureBuilt();
    return body_ ? body_->findChildren<TemplateCard*>(QString(), Qt::FindDirectChildrenOnly)
                 : QList<TemplateCard*>();
}

void TemplatesView::newTemplate()
{
    if (!chatViewModel_)
        return;
    chatViewModel_->setPreferredVaultCategory(VaultCategory::Template);
    chatViewModel_->setIsShowingAddVaultItem(true);
}

void TemplatesView::openTemplate(const VaultDocument& templateDocument)
{
    VaultDocument open = templateDocument;
    if (const auto answers = answered_.constFind(open.id); answers != answered_.cend())
        open.interactiveResponses = *answers;
    setSelectedTemplate(open);
    loadFolders();
}

void TemplatesView::setSelectedTemplate(std::optional<VaultDocument> document)
{
    const bool sameDocument =
        document && selectedTemplate_ && document->id == selectedTemplate_->id;
    // Answers of the template left that were not stored are shown nowhere any more: its next
    // panel shows the stored ones, and tells.
    if (selectedTemplate_ && !sameDocument)
        answers_.release(selectedTemplate_->id);
    selectedTemplate_ = std::move(document);
    if (sameDocument && panel_.widget) {
        if (panel_.setDocument)
            panel_.setDocument(*selectedTemplate_);
        return;
    }
    if (panel_.widget) {
        // Another template in its place: what was typed for this one waits for its next
        // opening.
        if (VaultDocumentDetailView* detail = detailView(); detail && memory_ && selectedTemplate_)
            memory_->drafts.keep(*detail);
        panel_.widget->hide();
        panel_.widget->deleteLater();
        panel_ = {};
    }
    if (!selectedTemplate_ || !detailFactory_)
        return;
    const VaultDocument open = *selectedTemplate_;
    TemplateDetailCallbacks callbacks;
    callbacks.onDismiss = [this] {
        // However the panel is left (its close button, Escape, a click on the dimmed page or on
        // the window's bar over it), what was typed in it comes back at the next opening.
        if (VaultDocumentDetailView* detail = detailView(); detail && memory_)
            memory_->drafts.dismiss(*detail);
        setSelectedTemplate(std::nullopt);
    };
    callbacks.onDelete = [this, open] { deleteTemplateFromPanel(open); };
    callbacks.onRename = [this, open](const QString& title) { renameTemplate(open, title); };
    callbacks.onSave = [this, open](const QString& title, const QString& content) {
        updateTemplateDocument(open, title, content);
    };
    callbacks.onUpdateTags = [this, open](const QStringList& tags) {
        updateTemplateTags(open, tags);
    };
    callbacks.onResponsesUpdate = [this, open](const InteractiveResponse& responses) {
        answerTemplate(open, responses);
    };
    callbacks.onMoveToFolder = [this, open](std::optional<QUuid> folderId) {
        moveTemplate(open, folderId);
    };
    panel_ = detailFactory_(open, folders_, std::move(callbacks), this);
    if (VaultDocumentDetailView* detail = detailView(); detail && memory_)
        memory_->drafts.restore(*detail);
    if (panel_.widget) {
        panel_.widget->setGeometry(rect());
        panel_.widget->show();
        panel_.widget->raise();
    }
}

VaultDocumentDetailView* TemplatesView::detailView() const
{
    return qobject_cast<VaultDocumentDetailView*>(panel_.widget);
}

void TemplatesView::patchSelected(const QUuid& id, const Patch& change)
{
    if (!selectedTemplate_ || selectedTemplate_->id != id)
        return;
    VaultDocument patched = *selectedTemplate_;
    change(patched);
    setSelectedTemplate(patched);
}

// Each operation runs to its end even when the tab goes meanwhile: it holds what it needs and
// touches the tab only while the tab is there.

namespace {
using Write = TemplatesView::Write;
using Outcome = TemplatesView::Outcome;

// One change through the Vault service, then the documents reloaded whatever its outcome, so
// the grid shows what is stored. Answers why it failed, prefixed, or nothing once stored.
QCoro::Task<Outcome> writeThenReload(Write write, QString failurePrefix,
                                     QPointer<ChatViewModel> model)
{
    Outcome failure;
    try {
        QCoro::Task<void> running = write();
        co_await running;
    } catch (const std::exception& error) {
        failure = failurePrefix + VaultViewModel::description(error);
    }
    if (model)
        co_await model->fetchVaultDocumentsForMentions();
    co_return failure;
}

// A template's Save: the title and the text (no responses: the stored ones stay as they are).
Write contentWrite(VaultService& vault, QUuid id, QString title, QString content)
{
    return [&vault, id, title, content] {
        return vault.updateDocument(id, title, content, std::nullopt);
    };
}

Write tagsWrite(VaultService& vault, QUuid id, QStringList tags)
{
    return [&vault, id, tags] { return vault.updateTags(id, tags); };
}
} // namespace

QCoro::Task<void> TemplatesView::reloadTemplates()
{
    const QPointer<TemplatesView> self(this);
    const QPointer<ChatViewModel> model = chatViewModel_;
    isLoading_ = true;
    rebuild();
    if (model)
        co_await model->fetchVaultDocumentsForMentions();
    if (!self)
        co_return;
    isLoading_ = false;
    rebuild();
}

QCoro::Task<void> TemplatesView::deleteTemplateFromCard(VaultDocument templateDocument)
{
    return deleteTemplate(std::move(templateDocument), false);
}

QCoro::Task<void> TemplatesView::deleteTemplateFromPanel(VaultDocument templateDocument)
{
    return deleteTemplate(std::move(templateDocument), true);
}

QCoro::Task<void> TemplatesView::deleteTemplate(VaultDocument templateDocument, bool fromPanel)
{
    const QPointer<TemplatesView> self(this);
    const QPointer<TemplatesViewMemory> memory = memory_;
    const QPointer<ChatViewModel> model = chatViewModel_;
    const QUuid user = userId_;
    VaultService& vault = vault_;
    const QUuid id = templateDocument.id;
    const Write write = [&vault, id] { return vault.deleteDocument(id, std::nullopt); };
    // The note tells of the delete asked for last.
    showDeleteFailure(std::nullopt);
    QCoro::Task<Outcome> written =
        writeThenReload(write, QStringLiteral("Failed to delete: "), model);
    const Outcome failure = co_await std::move(written);
    std::optional<DeleteFailure> told;
    if (failure)
        told = DeleteFailure{newestIn(model, id).value_or(templateDocument).title, *failure};
    if (!self || self->isHidden()) {
        // The visit ended meanwhile (the user is on another page): the next one tells.
        if (told && memory && model && model->userId() == user)
            memory->failedDelete = told;
        co_return;
    }
    if (told)
        self->showDeleteFailure(told);
    // Closed meanwhile and another template opened: that one stays open.
    if (!fromPanel || !self->selectedTemplate_ || self->selectedTemplate_->id != id)
        co_return;
    // The template stays: what was typed in its panel comes back at its next opening.
    if (VaultDocumentDetailView* detail = self->detailView(); failure && detail && memory)
        memory->drafts.keep(*detail);
    self->setSelectedTemplate(std::nullopt);
}

void TemplatesView::refreshReadNote()
{
    // Told with the grid, not over the spinner of a reload.
    ReadNotes::tell(*readNote_,
                    chatViewModel_ && !isLoading_ ? chatViewModel_->allVaultDocumentsShortRead()
                                                  : std::nullopt,
                    ReadNotes::List::Templates, strings_.isFrench());
}

void TemplatesView::showDeleteFailure(std::optional<DeleteFailure> failure)
{
    failedDelete_ = std::move(failure);
    refreshDeleteNote();
}

void TemplatesView::refreshDeleteNote()
{
    if (!failedDelete_) {
        deleteNote_->hide();
        return;
    }
    const QString& title = failedDelete_->title;
    QString heading = title.trimmed().isEmpty()
                          ? text(strings_, QStringLiteral("The template was not deleted"),
                                 QStringLiteral("Le template n'a pas été supprimé"))
                          : text(strings_, QStringLiteral("“%1” was not deleted"),
                                 QStringLiteral("« %1 » n'a pas été supprimé"))
                                .arg(title);
    // Its answer was lost and the row could not be read: it may be gone already.
    if (VaultService::isUnconfirmed(failedDelete_->reason))
        heading =
            title.trimmed().isEmpty()
                ? text(strings_, QStringLiteral("The delete of the template was not confirmed"),
                       QStringLiteral("La suppression du template n'est pas confirmée"))
                : text(strings_, QStringLiteral("The delete of “%1” was not confirmed"),
                       QStringLiteral("La suppression de « %1 » n'est pas confirmée"))
                      .arg(title);
    deleteNote_->setTexts(heading, failedDelete_->reason);
    deleteNote_->show();
}

void TemplatesView::showUnsaved(std::optional<UnsavedTemplate> unsaved)
{
    unsaved_ = std::move(unsaved);
    refreshUnsavedNote();
}

void TemplatesView::refreshUnsavedNote()
{
    // Listed after all (a save whose outcome was not known had stored it): nothing to tell.
    if (unsaved_) {
        const QList<VaultDocument> list = templates();
        const QUuid id = unsaved_->document.id;
        if (std::any_of(list.cbegin(), list.cend(),
                        [&id](const VaultDocument& d) { return d.id == id; })) {
            if (memory_)
                memory_->forgetUnsaved(id);
            unsaved_.reset();
        }
    }
    if (!unsaved_) {
        unsavedNote_->hide();
        return;
    }
    const QString title = unsaved_->document.title.trimmed();
    QString heading;
    if (unsaved_->unconfirmed) {
        heading = title.isEmpty()
                      ? text(strings_, QStringLiteral("The template may not have been saved"),
                             QStringLiteral("Le template n'a peut-être pas été enregistré"))
                      : text(strings_, QStringLiteral("“%1” may not have been saved"),
                             QStringLiteral("« %1 » n'a peut-être pas été enregistré"))
                            .arg(unsaved_->document.title);
    } else {
        heading = title.isEmpty() ? text(strings_, QStringLiteral("The template was not saved"),
                                         QStringLiteral("Le template n'a pas été enregistré"))
                                  : text(strings_, QStringLiteral("“%1” was not saved"),
                                         QStringLiteral("« %1 » n'a pas été enregistré"))
                                        .arg(unsaved_->document.title);
    }
    unsavedNote_->setTexts(heading, unsaved_->reason);
    unsavedNote_->action(text(strings_, QStringLiteral("Try again"), QStringLiteral("Réessayer")));
    unsavedNote_->show();
}

void TemplatesView::retryUnsaved()
{
    if (!unsaved_)
        return;
    // The sheet opens with what was typed, and the note goes as it does.
    if (memory_)
        memory_->setTemplateDraft(unsaved_->document);
    showUnsaved(std::nullopt);
    newTemplate();
}

QCoro::Task<void> TemplatesView::change(VaultDocument templateDocument, QString failurePrefix,
                                        Write write, PanelChange edit)
{
    QCoro::Task<Outcome> settled =
        settleChange(Context{this, memory_, chatViewModel_, userId_}, std::move(templateDocument),
                     std::move(failurePrefix), std::move(write), std::move(edit));
    co_await std::move(settled);
}

QCoro::Task<TemplatesView::Outcome> TemplatesView::settleChange(Context context,
                                                                VaultDocument templateDocument,
                                                                QString failurePrefix, Write write,
                                                                PanelChange edit)
{
    const QPointer<TemplatesView> self = context.view;
    const QPointer<TemplatesViewMemory> memory = context.memory;
    const QPointer<ChatViewModel> model = context.model;
    QCoro::Task<Outcome> written = writeThenReload(std::move(write), failurePrefix, model);
    const Outcome failure = co_await std::move(written);
    // Gone with the model: nothing is left to tell.
    if (!memory || !model)
        co_return failure;
    const VaultDocument newest = newestIn(model, templateDocument.id).value_or(templateDocument);
    if (self) {
        memory->drafts.settle(failure, self->detailView(), newest, edit, [&] {
            self->patchSelected(newest.id, [&edit](VaultDocument& d) { edit.applyTo(d); });
        });
        co_return failure;
    }
    // The tab went meanwhile (the user is on another page): a refusal is told at the template's
    // next opening, to the same user only.
    if (model->userId() == context.user)
        memory->drafts.settle(failure, nullptr, newest, edit, [] {});
    co_return failure;
}

QList<DocumentDrafts::UnsavedEdit> TemplatesView::unsavedEdits(const TemplatesViewMemory& memory)
{
    QList<DocumentDrafts::UnsavedEdit> edits = memory.drafts.edits();
    if (const VaultDocumentDetailView* open = memory.view ? memory.view->detailView() : nullptr) {
        DocumentDrafts::UnsavedEdit edit{open->document(), open->draft()};
        if (!DocumentDrafts::changesFor(edit.document, edit.draft).isEmpty())
            edits.prepend(edit);
    }
    return edits;
}

QCoro::Task<TemplatesView::Outcome>
TemplatesView::storeUnsavedEdits(QPointer<TemplatesViewMemory> memory)
{
    const auto* model = memory ? qobject_cast<ChatViewModel*>(memory->parent()) : nullptr;
    if (!model || !memory->vault)
        co_return std::nullopt;
    VaultService& vault = *memory->vault;
    const Context context{memory->view, memory, const_cast<ChatViewModel*>(model),
                          model->userId().value_or(QUuid())};
    QCoro::Task<Outcome> stored = DocumentDrafts::storeEdits(
        unsavedEdits(*memory),
        [context, &vault](VaultDocument document, PanelChange edit) {
            const QUuid id = document.id;
            const bool text = edit.kind == PanelChange::Change::Content;
            Write write = text ? contentWrite(vault, id, edit.title, edit.content)
                               : tagsWrite(vault, id, edit.tags);
            return settleChange(context, std::move(document),
                                text ? QStringLiteral("Failed to save: ")
                                     : QStringLiteral("Failed to update tags: "),
                                std::move(write), std::move(edit));
        },
        [memory](const QUuid& id) {
            if (memory)
                memory->drafts.forget(id);
        });
    co_return co_await std::move(stored);
}

// The operations below start their change and hand back its task: nothing of theirs lives across
// a suspension.

QCoro::Task<void> TemplatesView::renameTemplate(VaultDocument templateDocument, QString title)
{
    VaultService& vault = vault_;
    const QUuid id = templateDocument.id;
    return change(
        templateDocument, QStringLiteral("Failed to rename: "),
        [&vault, id, title] { return vault.renameDocument(id, title); },
        PanelChange::renamed(title));
}

QCoro::Task<void> TemplatesView::updateTemplateDocument(VaultDocument templateDocument,
                                                        QString title, QString content)
{
    const QUuid id = templateDocument.id;
    return change(templateDocument, QStringLiteral("Failed to save: "),
                  contentWrite(vault_, id, title, content), PanelChange::saved(title, content));
}

QCoro::Task<void> TemplatesView::updateTemplateTags(VaultDocument templateDocument,
                                                    QStringList tags)
{
    const QUuid id = templateDocument.id;
    return change(templateDocument, QStringLiteral("Failed to update tags: "),
                  tagsWrite(vault_, id, tags), PanelChange::tagged(tags));
}

QCoro::Task<void> TemplatesView::moveTemplate(VaultDocument templateDocument,
                                              std::optional<QUuid> folderId)
{
    VaultService& vault = vault_;
    const QUuid id = templateDocument.id;
    return change(
        templateDocument, QStringLiteral("Failed to move: "),
        [&vault, id, folderId] { return vault.moveDocument(id, folderId); },
        PanelChange::moved(folderId));
}

void TemplatesView::answerTemplate(const VaultDocument& templateDocument,
                                   const InteractiveResponse& responses)
{
    // The open template takes the answers at once, so the panel counts them as kept (no Save
    // for them); the writer stores them, the newest last.
    answered_.insert(templateDocument.id, responses);
    answering_.insert(templateDocument.id);
    patchSelected(templateDocument.id,
                  [&](VaultDocument& d) { d.interactiveResponses = responses; });
    answers_.save(templateDocument.id, responses, templateDocument.title);
}

void TemplatesView::settleAnswers(const QUuid& id, const Outcome& failure)
{
    // Only the answers given here: the Vault tab and the conversations write through the same
    // writer.
    if (!answering_.remove(id) || !failure)
        return;
    // The grid and a later panel show what is stored; the open panel keeps the answers given,
    // to send again.
    answered_.remove(id);
    if (const VaultDocumentDetailView* open = detailView(); open && open->document().id == id)
        answers_.keep(id);
    std::optional<VaultDocument> newest = newestIn(chatViewModel_, id);
    if (!newest && selectedTemplate_ && selectedTemplate_->id == id)
        newest = selectedTemplate_;
    if (newest && memory_)
        memory_->drafts.settle(VaultViewModel::answersFailure(*failure), detailView(), *newest,
                               PanelChange::answered(), [] {});
    if (chatViewModel_)
        chatViewModel_->fetchVaultDocumentsForMentions();
}

QCoro::Task<void> TemplatesView::loadFolders()
{
    const QPointer<TemplatesView> self(this);
    VaultService& vault = vault_;
    const QUuid user = userId_;
    const quint64 load = ++folderLoads_;
    QList<VaultFolder> folders;
    try {
        folders = co_await vault.fetchFolders(user);
    } catch (const std::exception&) {
        // The picker keeps what it offered.
        co_return;
    }
    // A newer load decides; the panel open now is the one that gets them.
    if (!self || load != self->folderLoads_)
        co_return;
    self->folders_ = folders;
    if (self->panel_.setFolders)
        self->panel_.setFolders(self->folders_);
}

} // namespace zered
