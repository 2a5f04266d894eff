#include "vault/VaultView.h"

#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/VaultAnswerWriter.h"
#include "design/ActivityIndicator.h"
#include "design/AnimationActivity.h"
#include "design/Color.h"
#include "design/Compositor.h"
#include "design/Fonts.h"
#include "design/HorizontalScrollRow.h"
#include "design/InputHold.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/ScrollStyle.h"
#include "design/Shadow.h"
#include "design/SharedViews.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "design/ZeredStrings.h"
#include "platform/LocaleDates.h"
#include "vault/DeleteMenu.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/FailureNote.h"
#include "vault/FolderFilterPill.h"
#include "vault/NewFolderView.h"
#include "vault/ReadNotes.h"
#include "vault/UnsavedEdits.h"
#include "vault/VaultCard.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultEmptyState.h"
#include "vault/VaultGridView.h"
#include "vault/VaultSearchFade.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace zered {

namespace {

// Paints the shadow of a floating piece above the page but under the piece, taking no clicks.
class FloatingShadow : public QWidget
{
public:
    FloatingShadow(PillButton* piece, QWidget* parent)
        : QWidget(parent)
        , piece_(piece)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!piece_ || !piece_->isVisible())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPoint at = piece_->mapTo(parentWidget(), QPoint()) - pos();
        Glass::paintShadow(p, piece_->shadowShape().translated(at), piece_->castShadow());
    }

private:
    QPointer<PillButton> piece_;
};

} // namespace

VaultView::Content VaultView::contentChoice(bool isLoading, bool hasError, bool hasItems,
                                            bool hasSearchText, bool hasVisibleItems)
{
    if (isLoading)
        return Content::Loading;
    if (hasError && !hasItems)
        return Content::Error;
    if (!hasItems && !hasSearchText)
        return Content::EmptyVault;
    if (!hasVisibleItems)
        return Content::NoResults;
    return Content::Results;
}

VaultView::VaultView(QUuid userId, ChatViewModel& chatViewModel, VaultViewServices services,
                     QWidget* parent)
    : QWidget(parent)
    , userId_(userId)
    , chat_(chatViewModel)
    , vault_(services.vault ? *services.vault : VaultService::shared())
    , strings_(services.strings ? *services.strings : ZeredStrings::shared())
    , previewLoader_(services.previewLoader)
    , viewModel_(new VaultViewModel(vault_, this))
    , answers_(VaultAnswerWriter::of(vault_))
    , search_(&VaultSearchKeys::of(vault_))
{
    setObjectName(QStringLiteral("vaultView"));
    setAccessibleName(QStringLiteral("Vault"));

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new ShadowCanvas;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 96, 28, 80);
    column->setSpacing(24);
    column->addWidget(buildHeader(page));
    column->addWidget(buildSearchField(page));
    folderRow_ = new HorizontalScrollRow(8, QMargins(0, 2, 0, 2), page);
    column->addWidget(folderRow_);
    folderNote_ = new FailureNote(page);
    folderNote_->setObjectName(QStringLiteral("vaultFolderNote"));
    folderNote_->hide();
    column->addWidget(folderNote_);
    deleteNote_ = new FailureNote(page);
    deleteNote_->setObjectName(QStringLiteral("vaultDeleteNote"));
    deleteNote_->hide();
    column->addWidget(deleteNote_);
    column->addWidget(buildContent(page));
    column->addStretch(1);
    scroll_->setWidget(page);
    ScrollStyle::makePlain(scroll_);

    addButton_ = new PillButton(this);
    addButton_->setObjectName(QStringLiteral("vaultAddButton"));
    addShadow_ = new FloatingShadow(addButton_, this);
    connect(addButton_, &QAbstractButton::clicked, this, &VaultView::openAddItemSheet);
    searchFade_ = new VaultSearchFade(this, addShadow_, clear_);
    // Quitting and signing out ask about the edits the tab holds, and can have them stored.
    UnsavedEdits::shared().add(this, {[this] { return DocumentDrafts::titlesOf(unsavedEdits()); },
                                      [this] { return storeUnsavedEdits(); }});
    UnsavedEdits::shared().addAnswers(answers_);
    // The picture of the content before a search stays where it was: the page moving under it
    // ends the fade.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, searchFade_,
            &VaultSearchFade::finish);

    // The model's state drives the page.
    connect(viewModel_, &VaultViewModel::itemsChanged, this, [this] {
        itemsOfEarlierVisit_ = false;
        // The same list again (served from the service's cache on a later visit): the search
        // keys and the card heights made for it still hold.
        const QList<VaultDocument>& items = viewModel_->items();
        if (items.constData() != search_.items().constData() ||
            items.size() != search_.items().size()) {
            search_.setItems(items);
            newItems_ = true;
        }
        refilter();
    });
    // Keys prepared after the documents came: a search typed meanwhile is answered again.
    connect(&search_, &VaultSearch::ready, this, [this] {
        if (!searchText_.isEmpty())
            refilter();
    });
    connect(viewModel_, &VaultViewModel::isLoadingChanged, this, &VaultView::refreshContent);
    connect(viewModel_, &VaultViewModel::errorMessageChanged, this, &VaultView::refreshContent);
    // Other screens ask for a reload or for a document; a tab kept out of sight between visits
    // leaves both to its next showing, which loads and opens the pending document.
    connect(&chat_, &ChatViewModel::vaultSaveCountChanged, this, [this] {
        if (!isHidden())
            viewModel_->load(userId_);
    });
    connect(&chat_, &ChatViewModel::pendingVaultDocIdChanged, this, [this] {
        if (!isHidden())
            openPendingDocument();
    });
    connect(&strings_, &ZeredStrings::languageChanged, this, &VaultView::retranslate);
    // Cards are measured just before they scroll into view; rows above that change height move
    // the page by as much, so what shows stays still.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, grid_,
            &VaultGridView::measureNearVisible);
    connect(grid_, &VaultGridView::contentShiftedAbove, this, [this](int delta) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar* bar = scroll_->verticalScrollBar();
        const QSignalBlocker blocker(bar);
        bar->setValue(bar->value() + delta);
    });
    connect(grid_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            setSelectedDocument(grid_->gridModel()->document(index.row()));
    });
    connect(grid_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid())
            setSelectedDocument(grid_->gridModel()->document(index.row()));
    });
    connect(grid_, &VaultGridView::deleteRequested, this, [this](const QUuid& id) {
        // Gone from the list meanwhile: nothing to delete.
        if (const std::optional<VaultDocument> document = loadedItem(id))
            deleteDocument(*document);
    });

    connect(&answers_, &VaultAnswerWriter::settled, this, &VaultView::settleAnswers);
    // The open document shows in its panel, which follows the folders too.
    connect(this, &VaultView::selectedDocumentChanged, this, &VaultView::refreshPanel);
    connect(this, &VaultView::foldersChanged, this, [this] {
        if (panel_)
            panel_->setFolders(folders_);
    });

    rebuildFolderRow();
    retranslate();
    refilter();
}

QList<QFont> VaultView::firstFrameFonts()
{
    // Letter spacing is left out: fonts that differ only in it share an engine.
    return QList<QFont>{Fonts::display(28, QFont::Black),
                        Fonts::display(17, QFont::Bold),
                        Fonts::display(13, QFont::Bold),
                        Fonts::instrumentSans(14),
                        Fonts::instrumentSans(13),
                        Fonts::instrumentSans(12, QFont::Bold),
                        Fonts::instrumentSans(12, QFont::Medium),
                        Fonts::instrumentSans(11, QFont::Medium),
                        Fonts::instrumentSans(10, QFont::DemiBold)} +
           VaultCard::drawingFonts();
}

void VaultView::readyFirstFrame()
{
    static bool readied = false;
    if (readied)
        return;
    readied = true;
    // While anything moves (a window or a page arriving), a font loaded costs a frame of it.
    AnimationActivity& activity = AnimationActivity::shared();
    activity.whenSettled(&activity, [] {
        Fonts::prepare(firstFrameFonts());
        // The cards write their dates with a formatter of the GUI thread's own, opened once;
        // ICU readies its quicker path for the formatter's numbers at their third use.
        const QDateTime now = QDateTime::currentDateTime();
        for (int use = 0; use < 3; ++use)
            VaultCard::dateText(now);
    });
}

VaultView::~VaultView()
{
    // The sheet lives in the window, not in the tab.
    if (newFolderSheet_)
        delete newFolderSheet_.data();
}

QWidget* VaultView::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ZeredSectionLabel(QStringLiteral("VAULT"), header), 0, Qt::AlignLeft);
    title_ = Labels::text(QString(), Fonts::display(28, QFont::Black, -0.5),
                          Color::zeredTextPrimary(), header);
    layout->addWidget(title_);
    subtitle_ =
        Labels::text(QString(), Fonts::instrumentSans(13), Color::zeredTextSecondary(), header);
    subtitle_->setWordWrap(true);
    layout->addWidget(subtitle_);
    return header;
}

QWidget* VaultView::buildSearchField(QWidget* parent)
{
    auto* box = new RoundedBox(parent);
    box->setFill(Qt::white);
    box->setCornerRadius(14);
    box->setBorder(Color::zeredLightGray(), 1);
    box->setShadow(Shadow{Color::withOpacity(Qt::black, 0.03), 8, QPointF(0, 2)});
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto* glass = new QLabel(box);
    glass->setPixmap(Symbols::glyph(QStringLiteral("magnifyingglass"), Color::zeredGray(), 13,
                                    Symbols::Weight::medium, devicePixelRatioF()));
    row->addWidget(glass);
    searchField_ = new QLineEdit(box);
    searchField_->setFrame(false);
    searchField_->setFont(Fonts::instrumentSans(14));
    QPalette palette = searchField_->palette();
    palette.setColor(QPalette::Text, Color::charcoal());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, Color::withOpacity(Color::charcoal(), 0.35));
    searchField_->setPalette(palette);
    row->addWidget(searchField_, 1);
    clear_ = new PillButton(box);
    PillButton::Look look;
    look.symbol = QStringLiteral("xmark.circle.fill");
    look.symbolSize = 13;
    look.symbolColor = Color::zeredGray();
    look.padding = QMargins(0, 0, 0, 0);
    look.fill = Qt::transparent;
    clear_->setLook(look);
    clear_->hide();
    row->addWidget(clear_);
    connect(searchField_, &QLineEdit::textChanged, this, &VaultView::setSearchText);
    connect(clear_, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
    return box;
}

QWidget* VaultView::buildContent(QWidget* parent)
{
    auto* content = new QWidget(parent);
    content->setObjectName(QStringLiteral("vaultContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    loadingRow_ = new QWidget(content);
    auto* loading = new QVBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 60, 0, 60);
    loading->setSpacing(12);
    loading->addWidget(new ActivityIndicator(29, loadingRow_), 0, Qt::AlignHCenter);
    loadingLabel_ = Labels::text(QString(), Fonts::instrumentSans(13), Color::zeredTextSecondary(),
                                 loadingRow_);
    loading->addWidget(loadingLabel_, 0, Qt::AlignHCenter);
    layout->addWidget(loadingRow_);

    messageSlot_ = new QWidget(content);
    messageLayout_ = new QVBoxLayout(messageSlot_);
    messageLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(messageSlot_);

    emptyState_ = new VaultEmptyState([this] { openAddItemSheet(); }, &strings_, content);
    layout->addWidget(emptyState_);

    countRow_ = new QWidget(content);
    auto* count = new QHBoxLayout(countRow_);
    count->setContentsMargins(0, 0, 0, 0);
    QLabel* documents =
        Labels::text(QString(), Fonts::display(17, QFont::Bold), Color::charcoal(), countRow_);
    documents->setText(QStringLiteral("Documents"));
    count->addWidget(documents);
    count->addStretch(1);
    auto* chip = new RoundedBox(countRow_);
    chip->setFill(Color::systemGray6());
    chip->setCornerRadius(-1);
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(10, 4, 10, 4);
    countLabel_ = Labels::text(QString(), Fonts::instrumentSans(11, QFont::Medium),
                               Color::zeredTextSecondary(), chip);
    chipLayout->addWidget(countLabel_);
    count->addWidget(chip, 0, Qt::AlignVCenter);
    readNote_ = new FailureNote(content);
    readNote_->setObjectName(QStringLiteral("vaultReadNote"));
    readNote_->hide();
    layout->addWidget(readNote_);
    layout->addWidget(countRow_);

    grid_ = new VaultGridView(content);
    layout->addWidget(grid_);
    return content;
}

QWidget* VaultView::contentWidget() const
{
    switch (content_) {
    case Content::Loading:
        return loadingRow_;
    case Content::Error:
    case Content::NoResults:
        return messageSlot_;
    case Content::EmptyVault:
        return emptyState_;
    case Content::Results:
        break;
    }
    return grid_;
}

VaultDocumentDetailView* VaultView::detailPanel() const
{
    return panel_;
}

QAbstractButton* VaultView::clearButton() const
{
    return clear_;
}

QAbstractButton* VaultView::newFolderButton() const
{
    return newFolder_;
}

NewFolderView* VaultView::newFolderSheet() const
{
    return newFolderSheet_;
}

QList<FolderFilterPill*> VaultView::folderPills() const
{
    QList<FolderFilterPill*> pills;
    for (QWidget* piece : folderRow_->pieces()) {
        if (auto* pill = qobject_cast<FolderFilterPill*>(piece); pill && !pill->isHidden())
            pills.append(pill);
    }
    return pills;
}

void VaultView::retranslate()
{
    const bool french = strings_.isFrench();
    title_->setText(french ? QStringLiteral("Ta base de connaissances")
                           : QStringLiteral("Your knowledge base"));
    subtitle_->setText(
        french ? QStringLiteral("Tous tes documents, notes et contextes — au même endroit.")
               : QStringLiteral("All your documents, notes and context — one place."));
    const QString placeholder =
        french ? QStringLiteral("Rechercher dans le Vault…") : QStringLiteral("Search your Vault…");
    searchField_->setPlaceholderText(placeholder);
    searchField_->setAccessibleName(placeholder);
    clear_->setAccessibleName(french ? QStringLiteral("Effacer la recherche")
                                     : QStringLiteral("Clear search"));
    if (newFolder_)
        newFolder_->setAccessibleName(newFolderName());
    loadingLabel_->setText(french ? QStringLiteral("Chargement du Vault…")
                                  : QStringLiteral("Loading Vault…"));
    addButton_->setText(french ? QStringLiteral("Ajouter au Vault")
                               : QStringLiteral("Add to Vault"));
    PillButton::Look look = VaultEmptyState::addButtonLook(13, 20);
    look.shadow = Shadow{Color::withOpacity(Qt::black, 0.2), 12, QPointF(0, 4)};
    addButton_->setLook(look);
    placeAddButton();
    refreshFolderNote();
    refreshContent();
}

QString VaultView::newFolderName() const
{
    return strings_.isFrench() ? QStringLiteral("Nouveau dossier") : QStringLiteral("New folder");
}

void VaultView::setSearchText(const QString& text)
{
    if (searchField_->text() != text)
        searchField_->setText(text); // comes back here through textChanged
    if (searchText_ == text)
        return;
    searchFade_->run(searchArea(), !text.isEmpty(), [this, &text] {
        searchText_ = text;
        refilter();
    });
}

QRect VaultView::searchArea() const
{
    // A search changes only the content area, the last piece of the page: from its top to the
    // bottom of what shows. Nothing of it shows while a document's panel covers the page.
    if (panel_)
        return {};
    const QWidget* viewport = scroll_->viewport();
    const QRect shown(viewport->mapTo(this, QPoint()), viewport->size());
    QRect area = shown;
    area.setTop(grid_->parentWidget()->mapTo(this, QPoint()).y());
    return area.intersected(shown);
}

void VaultView::setSelectedFolderId(std::optional<QUuid> id)
{
    if (selectedFolderId_ == id)
        return;
    selectedFolderId_ = id;
    refreshFolderSelection();
    refilter();
}

QList<VaultDocument> VaultView::filteredItems() const
{
    QList<VaultDocument> documents;
    documents.reserve(visible_.size());
    for (int position : visible_)
        documents.append(search_.items()[position]);
    return documents;
}

void VaultView::refilter()
{
    visible_ = search_.filter(searchText_, selectedFolderId_);
    grid_->gridModel()->setDocuments(&search_.items(), visible_, newItems_);
    newItems_ = false;
    countLabel_->setText(ZeredStrings::countText(visible_.size(), false, tr("item"), tr("items")));
    refreshContent();
}

void VaultView::refreshContent()
{
    const Content content =
        contentChoice(viewModel_->isLoading(), viewModel_->errorMessage().has_value(),
                      !viewModel_->items().isEmpty() && !itemsOfEarlierVisit_,
                      !searchText_.isEmpty(), !visible_.isEmpty());
    content_ = content;
    loadingRow_->setVisible(content == Content::Loading);
    emptyState_->setVisible(content == Content::EmptyVault);
    countRow_->setVisible(content == Content::Results);
    grid_->setVisible(content == Content::Results);
    // Where the documents show: a list that is only the first part of them says so.
    ReadNotes::tell(*readNote_,
                    content == Content::Results || content == Content::NoResults
                        ? viewModel_->shortRead()
                        : std::nullopt,
                    ReadNotes::List::Documents, strings_.isFrench());
    const bool message = content == Content::Error || content == Content::NoResults;
    const bool french = strings_.isFrench();
    QString icon, title, subtitle;
    if (content == Content::Error) {
        icon = QStringLiteral("exclamationmark.triangle");
        title =
            french ? QStringLiteral("Échec du chargement") : QStringLiteral("Failed to load Vault");
        subtitle = viewModel_->errorMessage().value_or(QString());
    } else if (content == Content::NoResults) {
        icon = QStringLiteral("magnifyingglass");
        title = french ? QStringLiteral("Aucun résultat") : QStringLiteral("No results");
        subtitle = QStringLiteral("Nothing matched \"") + searchText_ +
                   QStringLiteral("\" — try a different keyword.");
    }
    // The same words stay the same state: a failure already told is not told again.
    auto* shown = messageLayout_->count() > 0
                      ? qobject_cast<ZeredEmptyState*>(messageLayout_->itemAt(0)->widget())
                      : nullptr;
    const bool same = message && shown && shown->title() == title && shown->subtitle() == subtitle;
    while (!same && messageLayout_->count() > 0) {
        QLayoutItem* item = messageLayout_->takeAt(0);
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (message && !same) {
        auto* state = new ZeredEmptyState(icon, title, subtitle, messageSlot_);
        if (content == Content::Error)
            state->tellAsOutcome();
        messageLayout_->addWidget(state);
    }
    messageSlot_->setVisible(message);
}

void VaultView::rebuildFolderRow()
{
    // The keyboard stays on the control it was on: the row is made anew whenever the folders
    // change (a folder created, also after its sheet was closed), its buttons with it.
    QWidget* focus = QApplication::focusWidget();
    const bool onNewFolder = focus && focus == newFolder_;
    std::optional<QVariant> onPill;
    if (focus && !onNewFolder)
        for (FolderFilterPill* pill : folderPills())
            if (pill == focus)
                onPill = pill->property("folderId");
    folderRow_->clear();
    allPill_ = new FolderFilterPill(
        QStringLiteral("All"), QStringLiteral("tray.full"), !selectedFolderId_,
        [this] { setSelectedFolderId(std::nullopt); }, Color::zeredTextPrimary());
    folderRow_->addWidget(allPill_);
    for (const VaultFolder& folder : std::as_const(folders_)) {
        auto* pill = new FolderFilterPill(
            folder.name, QStringLiteral("folder"), selectedFolderId_ == folder.id,
            [this, id = folder.id] { setSelectedFolderId(id); }, Color::zeredTextPrimary());
        pill->setProperty("folderId", folder.id);
        pill->setContextMenuPolicy(Qt::CustomContextMenu);
        // The row is rebuilt whenever the folders change, also while the menu is open: the
        // menu belongs to the tab and names its folder by id.
        connect(pill, &QWidget::customContextMenuRequested, this,
                [this, pill, id = folder.id](const QPoint& at) {
                    popUpDeleteMenu(this, pill->mapToGlobal(at), tr("Delete folder"), [this, id] {
                        const auto it =
                            std::find_if(folders_.cbegin(), folders_.cend(),
                                         [&id](const VaultFolder& f) { return f.id == id; });
                        if (it != folders_.cend())
                            deleteFolder(*it);
                    });
                });
        folderRow_->addWidget(pill);
    }
    newFolder_ = new PillButton;
    PillButton::Look look;
    look.symbol = QStringLiteral("folder.badge.plus");
    look.symbolSize = 13;
    look.symbolWeight = Symbols::Weight::medium;
    look.symbolColor = Qt::white;
    look.padding = QMargins(0, 0, 0, 0);
    look.fill = Color::zeredBlack();
    newFolder_->setLook(look);
    newFolder_->setFixedSize(34, 34);
    newFolder_->setAccessibleName(newFolderName());
    connect(newFolder_, &QAbstractButton::clicked, this, [this] { setShowNewFolderSheet(true); });
    folderRow_->addWidget(newFolder_);
    if (onNewFolder)
        newFolder_->setFocus(Qt::OtherFocusReason);
    if (onPill)
        for (FolderFilterPill* pill : folderPills())
            if (pill->property("folderId") == *onPill)
                pill->setFocus(Qt::OtherFocusReason);
}

void VaultView::refreshFolderNote()
{
    if (!folderFailure_) {
        ReadNotes::tell(*folderNote_, foldersShortRead_, ReadNotes::List::Folders,
                        strings_.isFrench());
        return;
    }
    folderNote_->setTexts(strings_.isFrench() ? QStringLiteral("Impossible de charger tes dossiers")
                                              : QStringLiteral("Your folders could not be loaded"),
                          QStringLiteral("Failed to load: ") + *folderFailure_);
    folderNote_->show();
}

void VaultView::refreshFolderSelection()
{
    for (FolderFilterPill* pill : folderPills()) {
        const QVariant id = pill->property("folderId");
        pill->setSelected(id.isValid() ? selectedFolderId_ == id.toUuid() : !selectedFolderId_);
    }
}

void VaultView::setShowNewFolderSheet(bool show)
{
    if (show == showNewFolderSheet())
        return;
    if (!show) {
        // (The sheet's focus trap gives the keyboard back to the New folder button, or to the
        // one the row was rebuilt with meanwhile.)
        newFolderSheet_->hide();
        newFolderSheet_->deleteLater();
        newFolderSheet_ = nullptr;
        return;
    }
    // A created folder reaches the row even when the sheet or the tab is gone by then.
    const QPointer<VaultView> self(this);
    newFolderSheet_ = new NewFolderView(
        userId_,
        [self](const VaultFolder& folder) {
            if (self)
                self->appendFolder(folder);
        },
        window(), &vault_, Color::zeredTextPrimary());
    connect(newFolderSheet_, &ModalLayer::dismissRequested, this,
            [this] { setShowNewFolderSheet(false); });
    newFolderSheet_->show();
    newFolderSheet_->nameField()->setFocus(Qt::OtherFocusReason);
}

void VaultView::appendFolder(const VaultFolder& folder)
{
    ++folderChanges_;
    // A reload may have brought it already.
    const QUuid id = folder.id;
    if (std::any_of(folders_.cbegin(), folders_.cend(),
                    [&id](const VaultFolder& f) { return f.id == id; }))
        return;
    folders_.append(folder);
    rebuildFolderRow();
    Q_EMIT foldersChanged();
}

void VaultView::letAnswersGo(const std::optional<VaultDocument>& next)
{
    // Answers of the document left that were not stored are shown nowhere any more: its next
    // panel shows the stored ones, and tells.
    if (selectedDocument_ && (!next || next->id != selectedDocument_->id))
        answers_.release(selectedDocument_->id);
}

void VaultView::setSelectedDocument(std::optional<VaultDocument> document)
{
    letAnswersGo(document);
    selectedDocument_ = std::move(document);
    Q_EMIT selectedDocumentChanged();
}

void VaultView::patchSelected(const QUuid& id, const std::function<void(VaultDocument&)>& change)
{
    // Only the document acted on: another one opened meanwhile keeps its own values.
    if (!selectedDocument_ || selectedDocument_->id != id)
        return;
    VaultDocument patched = *selectedDocument_;
    change(patched);
    setSelectedDocument(patched);
}

void VaultView::refreshPanel()
{
    const TransitionStyle rise = TransitionStyle::moveAndFade();
    const Spring spring{0.3, 0.8};
    if (!selectedDocument_) {
        if (const QPointer<VaultDocumentDetailView> leaving = panel_) {
            panel_ = nullptr;
            Transition::hide(leaving, rise, Transition::springFor(leaving, spring), [leaving] {
                if (leaving)
                    leaving->deleteLater();
            });
        }
        return;
    }
    if (panel_) {
        const bool another = panel_->document().id != selectedDocument_->id;
        if (another)
            drafts_.keep(*panel_);
        panel_->setDocument(*selectedDocument_);
        if (another)
            drafts_.restore(*panel_);
        return;
    }
    // Each report acts on the document open at that moment, the one the panel shows; the panel
    // is the tab's child, so the tab is there whenever it reports.
    panel_ = new VaultDocumentDetailView(
        *selectedDocument_, folders_, [this] { closeDocument(); },
        [this] { deleteSelectedDocument(); },
        [this](const QString& title) {
            if (selectedDocument_)
                renameDocument(*selectedDocument_, title);
        },
        [this](const InteractiveResponse& responses) {
            if (selectedDocument_)
                applyResponses(*selectedDocument_, responses);
        },
        [this](const QString& title, const QString& content, const InteractiveResponse&) {
            if (selectedDocument_)
                saveDocument(*selectedDocument_, title, content);
        },
        [this](std::optional<QUuid> folderId) {
            if (selectedDocument_)
                moveDocument(*selectedDocument_, folderId);
        },
        [this](const QStringList& tags) {
            if (selectedDocument_)
                updateTags(*selectedDocument_, tags);
        },
        this, DocumentDetailServices{previewLoader_, &strings_});
    panel_->setObjectName(QStringLiteral("vaultDocumentPanel"));
    drafts_.restore(*panel_);
    // In front of every other layer of the tab, the "Add to Vault" button included.
    panel_->raise();
    Transition::show(panel_, rise, Transition::springFor(panel_, spring));
    Transition::holdInputWhileArriving(panel_);
}

void VaultView::closeDocument()
{
    // However the panel is left (its close button, Escape, a click on the dimmed page or on the
    // window's bar over it), what was typed in it comes back at the document's next opening.
    if (panel_)
        drafts_.dismiss(*panel_);
    setSelectedDocument(std::nullopt);
}

void VaultView::openAddItemSheet()
{
    chat_.setPreferredVaultCategory(std::nullopt);
    chat_.setIsShowingAddVaultItem(true);
}

void VaultView::setVisible(bool visible)
{
    // The visit begins just before the page shows: a list the service keeps comes back at once,
    // and the page then shows only the content it holds, not the empty state and the spinner it
    // would show and take down again, each laid out in the tab's first frame.
    if (visible && isHidden() && !visitStarted_ && (isWindow() || parentWidget()->isVisible())) {
        visitStarted_ = true;
        startVisit();
    }
    QWidget::setVisible(visible);
}

void VaultView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!std::exchange(visitStarted_, false))
        startVisit();
}

void VaultView::startVisit()
{
    readyDocumentPanel();
    // The document left with an edit in it is in front again, unless another screen asks for
    // one now (its draft then waits for its next opening).
    if (const std::optional<VaultDocument> left = drafts_.takeReopen();
        left && !chat_.pendingVaultDocId())
        setSelectedDocument(left);
    loadVault();
}

void VaultView::readyDocumentPanel()
{
    // A document opened from the tab writes its date and lays out its texts in its first
    // frame: the fonts and the locale's date formats are loaded while the tab is looked at, once
    // it has come to rest (once a process; the process keeps them), so the panel's build does not.
    static bool readied = false;
    if (readied)
        return;
    readied = true;
    LocaleDates::prepare();
    AnimationActivity& activity = AnimationActivity::shared();
    activity.whenSettled(&activity,
                         [] { Fonts::prepare(VaultDocumentDetailView::firstFrameFonts()); });
}

void VaultView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ++showing_;
    // Hidden itself, not with its window: the main window keeps the tab out of sight between
    // visits.
    if (isHidden())
        endVisit();
}

void VaultView::endVisit()
{
    // The next visit starts as a new tab would: no search, no folder, nothing open (the sheet in
    // the window goes now), at the top, the folders read again. The documents stay, so the keys
    // and card heights made for them serve again; until the next load succeeds they count as
    // none.
    setShowNewFolderSheet(false);
    searchFade_->finish();
    // Nothing typed is lost by going to another page: an edit not stored comes back with the
    // next visit.
    drafts_.leave(panel_);
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
    }
    const bool wasOpen = selectedDocument_.has_value();
    letAnswersGo(std::nullopt);
    selectedDocument_.reset();
    if (wasOpen)
        Q_EMIT selectedDocumentChanged();
    itemsOfEarlierVisit_ = !viewModel_->items().isEmpty();
    searchText_.clear();
    {
        const QSignalBlocker blocker(searchField_);
        searchField_->clear();
    }
    clear_->hide();
    selectedFolderId_.reset();
    if (!folders_.isEmpty()) {
        folders_.clear();
        rebuildFolderRow();
        Q_EMIT foldersChanged();
    }
    folderFailure_.reset();
    foldersShortRead_.reset();
    refreshFolderNote();
    scroll_->verticalScrollBar()->setValue(0);
    refilter();
}

void VaultView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    ZeredPageBackground::paint(p, QRectF(QPointF(), QSizeF(size())));
}

void VaultView::resizeEvent(QResizeEvent*)
{
    scroll_->setGeometry(rect());
    placeAddButton();
}

void VaultView::placeAddButton()
{
    const QSize size = addButton_->sizeHint();
    addButton_->setGeometry(width() - 28 - size.width(), height() - 24 - size.height(),
                            size.width(), size.height());
    const QMargins m = addButton_->castShadow().fullMargins();
    addShadow_->setGeometry(addButton_->geometry().marginsAdded(m));
    if (Glass::blends(this))
        Glass::prepareShadow(addButton_->shadowShape(), addButton_->castShadow().radius);
    addShadow_->raise();
    addButton_->raise();
    addShadow_->update();
}

} // namespace zered
