#include "vault/AddVaultItemView.h"

#include "backend/VaultService.h"
#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/HorizontalScrollRow.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/ScrollStyle.h"
#include "design/Shadow.h"
#include "design/SheetHeader.h"
#include "model/Error.h"
#include "platform/DocumentFilePicker.h"
#include "vault/CategoryChip.h"
#include "vault/FolderPill.h"
#include "vault/TagChip.h"
#include "vault/VaultItemSaver.h"
#include "vault/ZeredDropZone.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zered {

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    QFont font = Fonts::display(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return Labels::text(text, font, Color::zeredGray(), parent);
}

// A borderless field on whatever its box paints.
QLineEdit* plainField(const QString& placeholder, const QFont& font, const QColor& color,
                      QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setFont(font);
    field->setAccessibleName(placeholder);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    QPalette pal = field->palette();
    pal.setColor(QPalette::Text, color);
    field->setPalette(pal);
    return field;
}

QVBoxLayout* section(QVBoxLayout* parent, int spacing)
{
    auto* stack = new QVBoxLayout;
    stack->setSpacing(spacing);
    stack->setContentsMargins(0, 0, 0, 0);
    parent->addLayout(stack);
    return stack;
}

} // namespace

const QList<VaultCategory>& AddVaultItemView::categoryChoices()
{
    static const QList<VaultCategory> choices = {
        VaultCategory::Note,     VaultCategory::Document, VaultCategory::Image,
        VaultCategory::Code,     VaultCategory::Finance,  VaultCategory::Project,
        VaultCategory::Research, VaultCategory::Personal, VaultCategory::Reference,
    };
    return choices;
}

QString AddVaultItemView::mimeType(const QUrl& file)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xlsx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
    };
    return types.value(QFileInfo(file.fileName()).suffix().toLower(),
                       QStringLiteral("application/octet-stream"));
}

AddVaultItemView::AddVaultItemView(const QUuid& userId,
                                   std::optional<VaultCategory> initialCategory,
                                   QObject* saveReceiver, SaveCallback onSave,
                                   DismissCallback onDismiss, QWidget* host,
                                   AddVaultItemServices services)
    : ModalLayer(host)
    , userId_(userId)
    , saveReceiver_(saveReceiver)
    , onSave_(std::move(onSave))
    , onDismiss_(std::move(onDismiss))
    , vault_(services.vault ? *services.vault : VaultService::shared())
    , saver_(services.saver ? *services.saver : VaultItemSaver::shared())
    , picker_(services.picker)
    , selectedCategory_(initialCategory.value_or(VaultCategory::Note))
{
    if (!picker_) {
        ownPicker_ = std::make_unique<FileDialogDocumentFilePicker>();
        picker_ = ownPicker_.get();
    }
    setAccessibleName(QStringLiteral("Add to Vault"));
    setBackdropColor(Color::withOpacity(Color::zeredBlack(), 0.3));
    setCardSize(QSizeF(480, 620));
    setCardStyle(Qt::white, 24, Color::zeredLightGray(), 1,
                 Shadow{Color::withOpacity(Color::zeredBlack(), 0.12), 24, QPointF(0, 8)});
    connect(this, &ModalLayer::dismissRequested, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });

    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(card());
    column->addWidget(new Divider(card(), Color::zeredLightGray()));

    scroll_ = new QScrollArea(card());
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(buildSections());
    ScrollStyle::makeQuiet(scroll_);
    scroll_->installEventFilter(this);
    column->addWidget(scroll_, 1);

    column->addWidget(new Divider(card(), Color::zeredLightGray()));
    column->addSpacing(4);
    column->addWidget(buildFooter());
    // Opened by "Try again": what was typed comes back.
    if (std::optional<VaultItemDraft> again = saver_.takeRetryDraft(userId_)) {
        titleField_->setText(again->title);
        if (again->localFile) {
            selectedFileURL_ = QUrl::fromLocalFile(*again->localFile);
            selectedFileName_ = selectedFileURL_->fileName();
        }
        setSelectedCategory(again->category);
        tags_ = again->tags;
        rebuildTagChips();
        setSelectedFolder(again->folderId);
        retryDocumentId_ = again->documentId;
    }
    refreshTitleLook();
    refreshFileRow();
    // The sheet opens with the keyboard in its first field: letters typed as it comes name the
    // item.
    titleField_->setFocus(Qt::OtherFocusReason);
}

AddVaultItemView::~AddVaultItemView() = default;

void AddVaultItemView::buildHeader(QWidget* card)
{
    // The caption in the sheet's accent colour (black); the button level with the caption.
    SheetHeader::Look look;
    look.closeAlignment = Qt::AlignTop;
    auto* header = new SheetHeader(QStringLiteral("ADD TO VAULT"),
                                   QStringLiteral("Save a document or note"), look, card);
    closeButton_ = header->closeButton();
    closeButton_->setToolTip(QStringLiteral("Close"));
    connect(closeButton_, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    static_cast<QVBoxLayout*>(card->layout())->addWidget(header);
}

QWidget* AddVaultItemView::buildSections()
{
    auto* content = new ShadowCanvas;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 20, 24, 0);
    stack->setSpacing(20);

    // Category
    auto* category = section(stack, 8);
    category->addWidget(caption(QStringLiteral("CATEGORY"), content));
    auto* chipRow = new HorizontalScrollRow(10, QMargins(2, 8, 2, 8), content);
    for (const VaultCategory c : categoryChoices()) {
        auto* chip =
            new CategoryChip(c, c.toRaw() == selectedCategory_.toRaw(), Color::zeredTextPrimary(),
                             [this, c] { setSelectedCategory(c); });
        chips_.append(chip);
        chipRow->addWidget(chip);
    }
    Accessibility::setSingleChoice(chipRow->widget(), QStringLiteral("Category"),
                                   {chips_.cbegin(), chips_.cend()});
    category->addWidget(chipRow);

    // Drop zone, then the chosen file.
    dropZone_ = new ZeredDropZone([this](const QList<QUrl>& urls) { handleSelectedFiles(urls); },
                                  [this] { openFilePanel(); }, content);
    stack->addWidget(dropZone_);

    fileRow_ = new RoundedBox(content);
    fileRow_->setFill(Color::zeredAccent());
    fileRow_->setCornerRadius(12);
    fileRow_->setShadow(Shadow{Color::withOpacity(Color::zeredAccent(), 0.4), 12, QPointF(0, 4)});
    auto* fileLine = new QHBoxLayout(fileRow_);
    fileLine->setContentsMargins(16, 10, 16, 10);
    fileLine->setSpacing(8);
    fileLine->addWidget(Labels::symbol(QStringLiteral("doc.fill"), Color::zeredTextPrimary(), 13,
                                       Symbols::Weight::regular, fileRow_));
    fileName_ = new ElidedLabel(QString(), Qt::ElideMiddle, fileRow_);
    fileName_->setFont(Fonts::instrumentSans(13, QFont::DemiBold));
    Labels::setTextColor(fileName_, Color::zeredTextPrimary());
    fileLine->addWidget(fileName_, 1);
    auto* remove = new PillButton(fileRow_);
    PillButton::Look removeLook;
    removeLook.symbol = QStringLiteral("xmark.circle.fill");
    removeLook.symbolSize = 13;
    removeLook.symbolColor = Color::withOpacity(Color::zeredTextPrimary(), 0.55);
    removeLook.padding = QMargins();
    removeLook.fill = Qt::transparent;
    remove->setLook(removeLook);
    remove->setAccessibleName(QStringLiteral("Remove file"));
    connect(remove, &QAbstractButton::clicked, this, [this] { clearSelectedFile(); });
    fileLine->addWidget(remove);
    stack->addWidget(fileRow_);

    // Title
    auto* title = section(stack, 10);
    title->addWidget(caption(QStringLiteral("TITLE"), content));
    titleBox_ = new RoundedBox(content);
    titleBox_->setCornerRadius(-1);
    titleBox_->setFill(Qt::white);
    auto* titleLine = new QHBoxLayout(titleBox_);
    titleLine->setContentsMargins(20, 12, 20, 12);
    titleField_ = plainField(QStringLiteral("Give this item a name..."),
                             Fonts::display(14, QFont::Bold), Color::zeredTextPrimary(), titleBox_);
    titleLine->addWidget(titleField_);
    connect(titleField_, &QLineEdit::textChanged, this, [this] { refreshTitleLook(); });
    title->addWidget(titleBox_);

    // Tags
    auto* tagsStack = section(stack, 8);
    tagsStack->addWidget(caption(QStringLiteral("TAGS"), content));
    tagChipRow_ = new HorizontalScrollRow(6, QMargins(), content);
    tagChipRow_->setFitsPieces(true);
    tagChipRow_->hide();
    tagsStack->addWidget(tagChipRow_);
    auto* inputBox = new RoundedBox(content);
    inputBox->setCornerRadius(12);
    inputBox->setFill(Qt::white);
    inputBox->setBorder(Color::zeredLightGray(), 0.5);
    auto* inputLine = new QHBoxLayout(inputBox);
    inputLine->setContentsMargins(14, 10, 14, 10);
    inputLine->setSpacing(8);
    inputLine->addWidget(Labels::symbol(QStringLiteral("tag"), Color::zeredGray(), 12,
                                        Symbols::Weight::regular, inputBox));
    tagField_ = plainField(QStringLiteral("Add a tag, press Return..."), Fonts::instrumentSans(13),
                           Color::charcoal(), inputBox);
    connect(tagField_, &QLineEdit::returnPressed, this, [this] { commitTagInput(); });
    inputLine->addWidget(tagField_, 1);
    tagsStack->addWidget(inputBox);

    // Folder
    auto* folder = section(stack, 8);
    folder->addWidget(caption(QStringLiteral("FOLDER"), content));
    folderRow_ = new HorizontalScrollRow(8, QMargins(0, 4, 0, 4), content);
    folder->addWidget(folderRow_);
    rebuildFolderPills();

    stack->addStretch(1);
    return content;
}

QWidget* AddVaultItemView::buildFooter()
{
    auto* footer = new ShadowCanvas(card());
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(12);
    row->addStretch(1);

    cancelButton_ = new PillButton(footer);
    cancelButton_->setText(QStringLiteral("Cancel"));
    PillButton::Look cancel;
    cancel.font = Fonts::display(13, QFont::Bold);
    cancel.textColor = Color::zeredTextSecondary();
    cancel.padding = QMargins(20, 10, 20, 10);
    cancel.fill = Color::systemGray6();
    cancelButton_->setLook(cancel);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    row->addWidget(cancelButton_);

    saveButton_ = new PillButton(footer);
    saveButton_->setText(QStringLiteral("Save to Vault \u2192"));
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveItem(); });
    row->addWidget(saveButton_);
    return footer;
}

bool AddVaultItemView::eventFilter(QObject* watched, QEvent* event)
{
    // The folders are read again each time the sheet's content comes on screen.
    if (watched == scroll_ && event->type() == QEvent::Show)
        loadFolders();
    return ModalLayer::eventFilter(watched, event);
}

QString AddVaultItemView::title() const
{
    return titleField_->text();
}

QString AddVaultItemView::tagInput() const
{
    return tagField_->text();
}

bool AddVaultItemView::isDragging() const
{
    return dropZone_->isDragging();
}

QWidget* AddVaultItemView::fileRow() const
{
    return fileRow_;
}

QList<QWidget*> AddVaultItemView::tagChips() const
{
    return tagChipRow_->pieces();
}

void AddVaultItemView::refreshTitleLook()
{
    const bool empty = titleField_->text().isEmpty();
    titleField_->setFont(empty ? Fonts::display(14, QFont::Bold)
                               : Fonts::instrumentSans(14, QFont::DemiBold));
    titleBox_->setBorder(empty ? Color::zeredLightGray() : Color::zeredAccent(), empty ? 0.5 : 1.5);
    titleBox_->setShadow(
        empty ? Shadow{}
              : Shadow{Color::withOpacity(Color::zeredAccent(), 0.25), 10, QPointF(0, 2)});

    PillButton::Look save;
    save.symbol = QStringLiteral("sparkles");
    save.symbolSize = 13;
    save.symbolWeight = Symbols::Weight::bold;
    save.symbolColor = Color::zeredTextPrimary();
    save.font = Fonts::display(14, QFont::Bold);
    save.textColor = Color::zeredTextPrimary();
    save.padding = QMargins(24, 12, 24, 12);
    save.fill = empty ? Color::zeredLightGray() : Color::zeredAccent();
    if (!empty)
        save.shadow = Shadow{Color::withOpacity(Color::zeredAccent(), 0.5), 14, QPointF(0, 5)};
    saveButton_->setLook(save);
    // Spaces alone count as a title: the test is on the text exactly as typed.
    saveButton_->setEnabled(!empty);
    saveButton_->parentWidget()->update();
}

void AddVaultItemView::refreshFileRow()
{
    fileRow_->setVisible(selectedFileName_.has_value());
    fileName_->setFullText(selectedFileName_.value_or(QString()));
}

void AddVaultItemView::setSelectedCategory(VaultCategory category)
{
    selectedCategory_ = category;
    for (CategoryChip* chip : chips_)
        chip->setSelected(chip->category().toRaw() == category.toRaw());
    if (!chips_.isEmpty())
        chips_.first()->parentWidget()->update();
}

void AddVaultItemView::setSelectedFolder(std::optional<QUuid> id)
{
    selectedFolderId_ = id;
    for (int i = 0; i < pills_.size(); ++i)
        pills_[i]->setSelected(i == 0 ? !id : (id && folders_[i - 1].id == *id));
    folderRow_->widget()->update();
}

void AddVaultItemView::rebuildFolderPills()
{
    folderRow_->clear();
    pills_.clear();
    auto* none = new FolderPill(QStringLiteral("None"), !selectedFolderId_,
                                [this] { setSelectedFolder(std::nullopt); });
    pills_.append(none);
    folderRow_->addWidget(none);
    for (const VaultFolder& folder : folders_) {
        const QUuid id = folder.id;
        auto* pill = new FolderPill(folder.name, selectedFolderId_ == id,
                                    [this, id] { setSelectedFolder(id); });
        pills_.append(pill);
        folderRow_->addWidget(pill);
    }
}

void AddVaultItemView::rebuildTagChips()
{
    tagChipRow_->clear();
    const TagChipLook look{Fonts::instrumentSans(12, QFont::DemiBold), Color::zeredTextPrimary(),
                           Color::withOpacity(Color::zeredAccentPink(), 0.25),
                           Color::withOpacity(Color::zeredTextPrimary(), 0.6)};
    for (const QString& tag : tags_)
        tagChipRow_->addWidget(makeTagChip(
            tag, look, [this, tag] { removeTag(tag); }, QStringLiteral("Remove tag ") + tag));
    tagChipRow_->setVisible(!tags_.isEmpty());
}

void AddVaultItemView::handleSelectedFiles(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    const QUrl& url = urls.first();
    const QString extension = QFileInfo(url.fileName()).suffix().toLower();
    if (!url.isLocalFile() ||
        (extension != QLatin1String("pdf") && extension != QLatin1String("docx")))
        return;
    if (titleField_->text().isEmpty())
        titleField_->setText(QFileInfo(url.fileName()).completeBaseName());
    selectedFileURL_ = url;
    selectedFileName_ = url.fileName();
    setSelectedCategory(VaultCategory::Document);
    refreshFileRow();
}

void AddVaultItemView::openFilePanel()
{
    QPointer<AddVaultItemView> self(this);
    const std::optional<QString> path = picker_->pickDocument(window());
    if (!self || !path)
        return;
    handleSelectedFiles({QUrl::fromLocalFile(*path)});
}

void AddVaultItemView::clearSelectedFile()
{
    selectedFileURL_.reset();
    selectedFileName_.reset();
    refreshFileRow();
}

void AddVaultItemView::commitTagInput()
{
    const QString candidate =
        tagField_->text().trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    if (!candidate.isEmpty() && !tags_.contains(candidate)) {
        tags_.append(candidate);
        rebuildTagChips();
    }
    tagField_->clear();
}

void AddVaultItemView::removeTag(const QString& tag)
{
    tags_.removeAll(tag);
    rebuildTagChips();
}

QCoro::Task<void> AddVaultItemView::loadFolders()
{
    QPointer<AddVaultItemView> self(this);
    const quint64 load = ++folderLoads_;
    QList<VaultFolder> folders;
    try {
        folders = co_await vault_.fetchFolders(userId_);
    } catch (const Error&) {
        // Only "None" is offered then; nothing is shown or logged.
        folders.clear();
    }
    // The sheet may be gone, or a newer load under way.
    if (!self || load != folderLoads_)
        co_return;
    folders_ = folders;
    rebuildFolderPills();
}

void AddVaultItemView::saveItem()
{
    if (titleField_->text().isEmpty())
        return;
    VaultItemDraft draft;
    draft.userId = userId_;
    draft.title = titleField_->text();
    if (selectedFileURL_)
        draft.localFile = selectedFileURL_->toLocalFile();
    draft.mimeType = selectedFileURL_ ? mimeType(*selectedFileURL_) : QStringLiteral("text/plain");
    draft.category = selectedCategory_;
    draft.tags = tags_;
    draft.folderId = selectedFolderId_;
    draft.documentId = retryDocumentId_;

    // The host may remove the sheet in onDismiss: everything the save needs is copied first.
    VaultItemSaver& saver = saver_;
    const QPointer<QObject> receiver = saveReceiver_;
    const SaveCallback onSave = onSave_;
    const DismissCallback onDismiss = onDismiss_;
    if (onDismiss)
        onDismiss();
    saver.save(std::move(draft), receiver.data(), onSave);
}

} // namespace zered
