#include "vault/VaultDocumentDetailView.h"

#include "backend/DocumentPreviewLoader.h"
#include "conversation/InteractiveResponseView.h"
#include "conversation/RichMessageView.h"
#include "design/Accessibility.h"
#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/HorizontalScrollRow.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/ScrollStyle.h"
#include "design/Shadow.h"
#include "design/Transition.h"
#include "design/ZeredStrings.h"
#include "model/QuestionParser.h"
#include "platform/LocaleDates.h"
#include "vault/DocumentContentSections.h"
#include "vault/DocumentDetailParts.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/DocumentPreviewView.h"
#include "vault/MetaBadge.h"
#include "vault/TagChip.h"
#include "vault/VaultCard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zered {

namespace documentdetail {

// Grows from a point, never from nothing: a zero scale has no inverse to paint through.
const TransitionStyle kPopIn = TransitionStyle::scaleAndFade(0.00001);

// A borderless field drawn on whatever holds it.
QLineEdit* plainField(const QFont& font, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setFont(font);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    QPalette pal = field->palette();
    pal.setColor(QPalette::Text, Color::zeredTextPrimary());
    field->setPalette(pal);
    return field;
}

} // namespace documentdetail

using namespace documentdetail;

namespace {

// The panel as Qt reads a widget, with its folder menu among its children while it is open: the
// menu is a window of its own (a popup), which no other part of the tree lists.
class PanelAccessible : public QAccessibleWidget
{
public:
    explicit PanelAccessible(VaultDocumentDetailView* panel)
        : QAccessibleWidget(panel)
    {}

    int childCount() const override { return QAccessibleWidget::childCount() + (menu() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override
    {
        if (index == QAccessibleWidget::childCount() && menu())
            return QAccessible::queryAccessibleInterface(menu());
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child && menu() && child->object() == menu())
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QWidget* menu() const
    {
        QWidget* menu = static_cast<VaultDocumentDetailView*>(widget())->folderMenu();
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

QAccessibleInterface* panelFactory(const QString&, QObject* object)
{
    if (auto* panel = qobject_cast<VaultDocumentDetailView*>(object))
        return new PanelAccessible(panel);
    return nullptr;
}

// A 32 x 32 circle in the tint at 10 % with the symbol in the tint; named by refreshTexts().
PillButton* circleButton(const QString& symbol, const QColor& tint, QWidget* parent)
{
    auto* button = new PillButton(parent);
    PillButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 14;
    look.symbolWeight = Symbols::Weight::medium;
    look.symbolColor = tint;
    look.padding = QMargins(7, 7, 7, 7);
    look.fill = Color::withOpacity(tint, 0.1);
    button->setLook(look);
    button->setFixedSize(32, 32);
    return button;
}

// A symbol button's name, also shown as its tooltip.
void nameButton(QAbstractButton* button, const QString& name)
{
    button->setAccessibleName(name);
    button->setToolTip(name);
}

// The name a stored file goes by for the user: its title with the stored file's extension.
QString shownFileName(const VaultDocument& d)
{
    const QString extension = QFileInfo(QUrl(d.fileUrl.value_or(QString())).fileName()).suffix();
    if (extension.isEmpty() || d.title.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return d.title;
    return d.title + QLatin1Char('.') + extension;
}

QByteArray elementsKey(const QList<InteractiveElement>& elements)
{
    QJsonArray array;
    for (const InteractiveElement& e : elements)
        array.append(e.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// ---- rules ------------------------------------------------------------------------------------

VaultDocumentDetailView::ContentChoice
VaultDocumentDetailView::contentChoice(const VaultDocument& d,
                                       const std::function<bool(const QUrl&)>& isFetchable)
{
    if (d.fileUrl && d.mimeType &&
        (d.mimeType->contains(QLatin1String("pdf")) ||
         d.mimeType->contains(QLatin1String("word")))) {
        const QUrl url(*d.fileUrl, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative() && isFetchable && isFetchable(url))
            return ContentChoice::Preview;
    }
    if (d.contentText && !d.contentText->isEmpty() &&
        !VaultCard::holdsPdfPlaceholder(*d.contentText))
        return ContentChoice::Note;
    if (d.interactiveElements)
        return d.interactiveElements->isEmpty() ? ContentChoice::Nothing
                                                : ContentChoice::Interactive;
    return ContentChoice::Empty;
}

// ---- construction -------------------------------------------------------------------------------

VaultDocumentDetailView::VaultDocumentDetailView(
    const VaultDocument& document, const QList<VaultFolder>& folders, Action onDismiss,
    Action onDelete, RenameAction onRename, ResponsesAction onResponsesUpdate, SaveAction onSave,
    MoveAction onMoveToFolder, TagsAction onUpdateTags, QWidget* host,
    DocumentDetailServices services)
    : ModalLayer(host)
    , document_(document)
    , folders_(folders)
    , onDismiss_(std::move(onDismiss))
    , onDelete_(std::move(onDelete))
    , onRename_(std::move(onRename))
    , onResponsesUpdate_(std::move(onResponsesUpdate))
    , onSave_(std::move(onSave))
    , onMoveToFolder_(std::move(onMoveToFolder))
    , onUpdateTags_(std::move(onUpdateTags))
    , loader_(services.loader ? *services.loader : DocumentPreviewLoader::shared())
    , strings_(services.strings ? *services.strings : ZeredStrings::shared())
{
    static const bool described = (Accessibility::installFactory(panelFactory), true);
    Q_UNUSED(described);
    fillWorkingCopies();
    setAccessibleName(QStringLiteral("Document"));
    setBackdropColor(Color::withOpacity(Color::zeredBlack(), 0.4));
    setCardFraction(0.7, 0.85);
    setCardStyle(Qt::white, 20, Qt::transparent, 0,
                 Shadow{Color::withOpacity(Color::zeredBlack(), 0.15), 40, QPointF(0, 10)});
    connect(this, &ModalLayer::dismissRequested, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });

    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildNotStoredNote());
    column->addWidget(new Divider(card()));

    auto* scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new ShadowCanvas;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(24, 24, 24, 24);
    bodyColumn->setSpacing(20);
    bodyColumn->addWidget(buildFolderRow(body));
    bodyColumn->addWidget(buildTagsBlock(body));
    content_ = new QWidget(body);
    contentColumn_ = new QVBoxLayout(content_);
    contentColumn_->setContentsMargins(0, 0, 0, 0);
    contentColumn_->setSpacing(16);
    bodyColumn->addWidget(content_);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    ScrollStyle::makeQuiet(scroll);
    column->addWidget(scroll, 1);

    connect(&strings_, &ZeredStrings::languageChanged, this, [this] {
        refreshTexts();
        refreshBadges();
    });
    refreshHeader();
    refreshTexts();
    rebuildContent();
}

QList<QFont> VaultDocumentDetailView::firstFrameFonts()
{
    return {Fonts::system(22, QFont::Bold),     Fonts::system(20, QFont::Bold),
            Fonts::system(14, QFont::DemiBold), Fonts::system(13, QFont::Bold),
            Fonts::system(13, QFont::Medium),   Fonts::system(13),
            Fonts::system(12, QFont::Bold),     Fonts::system(12, QFont::DemiBold),
            Fonts::system(12, QFont::Medium),   Fonts::system(12)};
}

DocumentFolderMenu* VaultDocumentDetailView::folderMenu() const
{
    return menu_;
}

VaultDocumentDetailView::~VaultDocumentDetailView()
{
    // The menu goes with the panel's children: its closing must not reach a panel half gone.
    if (menu_) {
        disconnect(menu_, nullptr, this, nullptr);
        menu_->deleteLater();
    }
}

QWidget* VaultDocumentDetailView::buildHeader()
{
    auto* header = new QWidget(card());
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 24, 24, 16);
    row->setSpacing(16);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* categoryRow = new QHBoxLayout;
    categoryRow->setSpacing(6);
    categoryIcon_ = new QLabel(header);
    categoryRow->addWidget(categoryIcon_);
    categoryLabel_ = Labels::text(QString(), Fonts::system(13, QFont::Medium), Qt::black, header);
    categoryRow->addWidget(categoryLabel_);
    categoryRow->addStretch(1);
    texts->addLayout(categoryRow);

    titleLabel_ =
        Labels::text(QString(), Fonts::system(22, QFont::Bold), Color::zeredTextPrimary(), header);
    titleLabel_->setWordWrap(true);
    texts->addWidget(titleLabel_);
    titleBox_ = new RoundedBox(header);
    titleBox_->setCornerRadius(8);
    titleBox_->setFill(Color::withOpacity(Color::zeredBlack(), 0.05));
    auto* fieldLine = new QHBoxLayout(titleBox_);
    fieldLine->setContentsMargins(8, 8, 8, 8);
    titleField_ = plainField(Fonts::system(20, QFont::Bold), titleBox_);
    titleField_->setPlaceholderText(QStringLiteral("Note name"));
    titleField_->setAccessibleName(QStringLiteral("Note name"));
    connect(titleField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { setEditedTitle(text); });
    connect(titleField_, &QLineEdit::returnPressed, this, [this] { commitTitleEdit(); });
    fieldLine->addWidget(titleField_);
    titleBox_->hide();
    texts->addWidget(titleBox_);

    badgeRow_ = new QWidget(header);
    auto* badges = new QHBoxLayout(badgeRow_);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setSpacing(12);
    texts->addWidget(badgeRow_);
    row->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    titleEdit_ = circleButton(QStringLiteral("pencil"), Color::systemBlue(), header);
    connect(titleEdit_, &QAbstractButton::clicked, this, [this] {
        if (isEditingTitle_)
            commitTitleEdit();
        else
            startTitleEdit();
    });
    buttons->addWidget(titleEdit_);

    saveButton_ = new PillButton(header);
    saveButton_->setText(QStringLiteral("Save"));
    PillButton::Look save;
    save.symbol = QStringLiteral("checkmark.seal.fill");
    save.symbolSize = 13;
    save.symbolColor = Qt::white;
    save.font = Fonts::system(13, QFont::Bold);
    save.textColor = Qt::white;
    save.padding = QMargins(14, 8, 14, 8);
    save.fill = Color::systemBlue();
    saveButton_->setLook(save);
    spinner_ = new ActivityIndicator(Symbols::boxSize(13), saveButton_);
    spinner_->resize(spinner_->sizeHint());
    spinner_->setColor(Qt::white);
    spinner_->hide();
    // It stays enabled while saving: a second press saves again.
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveChanges(); });
    buttons->addWidget(saveButton_);

    delete_ = circleButton(QStringLiteral("trash"), Color::systemRed(), header);
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (onDelete_)
            onDelete_();
    });
    buttons->addWidget(delete_);
    close_ = circleButton(QStringLiteral("xmark"), Color::systemGray(), header);
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    buttons->addWidget(close_);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);
    return header;
}

QWidget* VaultDocumentDetailView::buildFolderRow(QWidget* parent)
{
    auto* box = new RoundedBox(parent);
    box->setCornerRadius(10);
    box->setFill(Color::paleGray());
    box->setBorder(Color::zeredLightGray(), 1);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    folderIcon_ = new QLabel(box);
    row->addWidget(folderIcon_);
    folderName_ = Labels::text(QString(), Fonts::system(13, QFont::Medium), Color::charcoal(), box);
    row->addWidget(folderName_, 1);
    change_ = new PillButton(box);
    change_->setText(QStringLiteral("Change"));
    change_->setLook(PillButton::quiet(12, QMargins(10, 5, 10, 5)));
    connect(change_, &QAbstractButton::clicked, this, [this] { toggleFolderPicker(); });
    row->addWidget(change_);
    return box;
}

// ---- refreshing -----------------------------------------------------------------------------

void VaultDocumentDetailView::refreshHeader()
{
    const QColor categoryColour = Color::hex(document_.categoryColorHex());
    categoryIcon_->setPixmap(Symbols::glyph(document_.category.iconName(), categoryColour, 14,
                                            Symbols::Weight::regular, 2.0));
    categoryIcon_->setFixedSize(Symbols::boxSize(14), Symbols::boxSize(14));
    categoryLabel_->setText(document_.category.displayName());
    Labels::setTextColor(categoryLabel_, categoryColour);
    titleLabel_->setText(document_.title);
    titleLabel_->setVisible(!isEditingTitle_);
    titleBox_->setVisible(isEditingTitle_);
    if (titleField_->text() != editedTitle_)
        titleField_->setText(editedTitle_);

    PillButton::Look edit = titleEdit_->look();
    const QColor tint = isEditingTitle_ ? Color::systemGreen() : Color::systemBlue();
    edit.symbol = isEditingTitle_ ? QStringLiteral("checkmark") : QStringLiteral("pencil");
    edit.symbolColor = tint;
    edit.fill = Color::withOpacity(tint, 0.1);
    titleEdit_->setLook(edit);
    refreshBadges();
    refreshSaveButton();
}

void VaultDocumentDetailView::refreshBadges()
{
    auto* badges = static_cast<QHBoxLayout*>(badgeRow_->layout());
    while (QLayoutItem* item = badges->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    badges->addWidget(new MetaBadge(QStringLiteral("calendar"),
                                    LocaleDates::abbreviatedDate(document_.createdAt), badgeRow_));
    if (document_.wordCount)
        badges->addWidget(new MetaBadge(QStringLiteral("text.alignleft"),
                                        wordCountText(*document_.wordCount), badgeRow_));
    badges->addStretch(1);
}

QString VaultDocumentDetailView::wordCountText(qint64 count) const
{
    if (strings_.isFrench())
        return ZeredStrings::countText(count, true, QStringLiteral("mot"), QStringLiteral("mots"));
    return ZeredStrings::countText(count, false, QStringLiteral("word"), QStringLiteral("words"));
}

void VaultDocumentDetailView::refreshSaveButton()
{
    // Save comes and goes with its scale and fade whatever changed the drafts (a keystroke, the
    // first answer a slider reports): the default animation when the change brought none.
    std::optional<Spring> spring;
    if (isVisible())
        spring = Motion::currentAnimation().value_or(Motion::defaultSpring);
    if (hasUnsavedChanges())
        Transition::show(saveButton_, kPopIn, spring);
    else
        Transition::hide(saveButton_, kPopIn, spring);
    PillButton::Look look = saveButton_->look();
    // While saving the spinner takes the symbol's place.
    look.symbolColor = isSaving_ ? QColor(Qt::transparent) : QColor(Qt::white);
    saveButton_->setLook(look);
    spinner_->move(look.padding.left(),
                   (saveButton_->sizeHint().height() - spinner_->height()) / 2);
    spinner_->setVisible(isSaving_);
}

QString VaultDocumentDetailView::noFolderText() const
{
    return strings_.isFrench() ? QStringLiteral("Aucun dossier") : QStringLiteral("No folder");
}

void VaultDocumentDetailView::refreshFolderRow()
{
    folderIcon_->setPixmap(
        Symbols::glyph(currentFolderId_ ? QStringLiteral("folder.fill") : QStringLiteral("tray"),
                       Color::zeredTextPrimary(), 13, Symbols::Weight::regular, 2.0));
    folderIcon_->setFixedSize(Symbols::boxSize(13), Symbols::boxSize(13));
    folderName_->setText(currentFolderName());
}

void VaultDocumentDetailView::refreshTexts()
{
    const bool french = strings_.isFrench();
    tagsSave_->setText(french ? QStringLiteral("Enregistrer") : QStringLiteral("Save"));
    PillButton::Look save;
    save.font = Fonts::system(12, QFont::DemiBold);
    save.textColor = Qt::white;
    save.padding = QMargins(10, 4, 10, 4);
    save.fill = Color::zeredTextPrimary();
    tagsSave_->setLook(save);
    tagField_->setPlaceholderText(french ? QStringLiteral("Ajouter un tag\u2026")
                                         : QStringLiteral("Add a tag\u2026"));
    tagField_->setAccessibleName(tagField_->placeholderText());
    noTags_->setText(french ? QStringLiteral("Aucun tag") : QStringLiteral("No tags"));
    // The symbol buttons' names are spoken in the reader's language; "Change" keeps the word it
    // shows (the same in both languages) and says what it changes.
    nameButton(close_, french ? QStringLiteral("Fermer") : QStringLiteral("Close"));
    nameButton(delete_, french ? QStringLiteral("Supprimer") : QStringLiteral("Delete"));
    nameButton(titleEdit_,
               french ? QStringLiteral("Modifier le titre") : QStringLiteral("Edit title"));
    change_->setAccessibleDescription(french ? QStringLiteral("Choisir le dossier")
                                             : QStringLiteral("Choose the folder"));
    refreshNote();
    if (preview_)
        preview_->setName(previewName());
    refreshFolderRow();
    refreshTags();
}

QString VaultDocumentDetailView::previewName() const
{
    return strings_.isFrench() ? QStringLiteral("Aperçu du document")
                               : QStringLiteral("Document Preview");
}

void VaultDocumentDetailView::rebuildContent()
{
    const ContentChoice choice =
        contentChoice(document_, [this](const QUrl& url) { return loader_.isFetchable(url); });
    if (choice == ContentChoice::Preview && shownContent_ == choice && preview_) {
        preview_->setUrl(QUrl(*document_.fileUrl), *document_.mimeType, shownFileName(document_));
        return;
    }
    if (choice == ContentChoice::Note && shownContent_ == choice && note_) {
        refreshInteractiveActions();
        return;
    }
    if (choice == ContentChoice::Interactive && shownContent_ == choice && form_ &&
        document_.interactiveElements &&
        elementsKey(*document_.interactiveElements) == form_->property("elements").toByteArray())
        return;

    while (QLayoutItem* item = contentColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    note_ = nullptr;
    form_ = nullptr;
    actionsCard_ = nullptr;
    preview_ = nullptr;
    parsedElements_.reset();
    shownContent_ = choice;

    QVBoxLayout* column = nullptr;
    switch (choice) {
    case ContentChoice::Preview: {
        contentColumn_->addWidget(
            DocumentSections::card(QStringLiteral("Document Preview"), &column, false, content_));
        preview_ = new DocumentPreviewView(QUrl(*document_.fileUrl), *document_.mimeType,
                                           shownFileName(document_), loader_);
        preview_->setName(previewName());
        column->addWidget(preview_);
        break;
    }
    case ContentChoice::Note: {
        contentColumn_->addWidget(
            DocumentSections::card(QStringLiteral("Note Content"), &column, false, content_));
        note_ = new RichMessageView(draftContent_, document_.id,
                                    [this](const QString& text) { updateDraftContent(text); });
        column->addWidget(note_);
        refreshInteractiveActions();
        break;
    }
    case ContentChoice::Interactive: {
        contentColumn_->addWidget(DocumentSections::card(QStringLiteral("Interactive Content"),
                                                         &column, false, content_));
        form_ = makeForm(*document_.interactiveElements);
        form_->setProperty("elements", elementsKey(*document_.interactiveElements));
        column->addWidget(form_);
        break;
    }
    case ContentChoice::Nothing:
        break;
    case ContentChoice::Empty: {
        const bool isFile =
            document_.mimeType && (document_.mimeType->contains(QLatin1String("pdf")) ||
                                   document_.mimeType->contains(QLatin1String("word")));
        contentColumn_->addWidget(DocumentSections::emptyState(isFile, content_));
        break;
    }
    }
}

void VaultDocumentDetailView::refreshInteractiveActions()
{
    // The questions come from the text as it is now; a stored form, even empty, replaces them.
    std::optional<QList<InteractiveElement>> parsed;
    if (!document_.interactiveElements)
        parsed = parseBulletQuestions(draftContent_);
    if (parsed && parsed->isEmpty())
        parsed.reset();
    const bool same = parsed.has_value() == parsedElements_.has_value() &&
                      (!parsed || elementsKey(*parsed) == elementsKey(*parsedElements_));
    if (same)
        return;
    parsedElements_ = parsed;
    if (actionsCard_) {
        contentColumn_->removeWidget(actionsCard_);
        actionsCard_->hide();
        actionsCard_->deleteLater();
        actionsCard_ = nullptr;
        form_ = nullptr;
    }
    if (!parsed)
        return;
    QVBoxLayout* column = nullptr;
    actionsCard_ =
        DocumentSections::card(QStringLiteral("Interactive Actions"), &column, true, content_);
    form_ = makeForm(*parsed);
    column->addWidget(form_);
    contentColumn_->addWidget(actionsCard_);
}

InteractiveResponseView*
VaultDocumentDetailView::makeForm(const QList<InteractiveElement>& elements)
{
    return new InteractiveResponseView(
        elements, std::nullopt, std::nullopt, false, {}, draftResponses_,
        [this](const InteractiveResponse& r) { applyFormResponses(r); });
}

// ---- host input ------------------------------------------------------------------------------

void VaultDocumentDetailView::setDocument(const VaultDocument& document)
{
    const bool another = document.id != document_.id;
    document_ = document;
    if (another) {
        // A save must never send one document's working copies for another.
        fillWorkingCopies();
        setNotStored(QString());
        shownContent_ = ContentChoice::Nothing;
        note_ = nullptr;
        preview_ = nullptr;
        if (menu_)
            menu_->close();
    }
    refreshHeader();
    refreshFolderRow();
    refreshTags();
    if (another) {
        // Rebuilt whole: the note's renderer is tied to the document's id.
        while (QLayoutItem* item = contentColumn_->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        form_ = nullptr;
        actionsCard_ = nullptr;
    }
    rebuildContent();
}

void VaultDocumentDetailView::setFolders(const QList<VaultFolder>& folders)
{
    folders_ = folders;
    refreshFolderRow();
}

QList<QWidget*> VaultDocumentDetailView::badges() const
{
    QList<QWidget*> out;
    for (auto* badge : badgeRow_->findChildren<MetaBadge*>(Qt::FindDirectChildrenOnly))
        out.append(badge);
    return out;
}

// ---- operations ------------------------------------------------------------------------------

bool VaultDocumentDetailView::hasUnsavedChanges() const
{
    const bool contentChanged = document_.contentText ? !(*document_.contentText == draftContent_)
                                                      : !draftContent_.isEmpty();
    return editedTitle_ != document_.title || contentChanged ||
           draftResponses_ !=
               document_.interactiveResponses.value_or(InteractiveResponse::withEmptyMaps());
}

void VaultDocumentDetailView::setEditedTitle(const QString& title)
{
    editedTitle_ = title;
    if (titleField_->text() != title)
        titleField_->setText(title);
    refreshSaveButton();
}

void VaultDocumentDetailView::startTitleEdit()
{
    isEditingTitle_ = true;
    refreshHeader();
    titleField_->setFocus();
}

namespace {
// A title of spaces and tabs only names nothing; a line break is not trimmed.
bool isBlankTitle(const QString& title)
{
    static const QRegularExpression edges(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    return QString(title).remove(edges).isEmpty();
}
} // namespace

void VaultDocumentDetailView::commitTitleEdit()
{
    if (!isBlankTitle(editedTitle_) && editedTitle_ != document_.title && onRename_) {
        setNotStored(QString());
        onRename_(editedTitle_);
    }
    isEditingTitle_ = false;
    refreshHeader();
}

void VaultDocumentDetailView::saveChanges()
{
    // As Return in the title field does: a blank title leaves the stored one.
    if (isBlankTitle(editedTitle_)) {
        editedTitle_ = document_.title;
        isEditingTitle_ = false;
        refreshHeader();
    }
    isSaving_ = true;
    refreshSaveButton();
    setNotStored(QString());
    if (onSave_)
        onSave_(editedTitle_, draftContent_, draftResponses_);
    QTimer::singleShot(500, this, [this] {
        isSaving_ = false;
        refreshSaveButton();
    });
}

QString VaultDocumentDetailView::currentFolderName() const
{
    for (const VaultFolder& folder : folders_) {
        if (currentFolderId_ && folder.id == *currentFolderId_)
            return folder.name;
    }
    return noFolderText();
}

void VaultDocumentDetailView::toggleFolderPicker()
{
    if (showFolderPicker_) {
        if (menu_)
            menu_->close();
        showFolderPicker_ = false;
        return;
    }
    showFolderPicker_ = true;
    menu_ = new DocumentFolderMenu(
        folders_, currentFolderId_,
        strings_.isFrench() ? QStringLiteral("Dossier") : QStringLiteral("Folder"), noFolderText(),
        [this](std::optional<QUuid> id) {
            if (!id) {
                moveToNoFolder();
                return;
            }
            for (const VaultFolder& folder : std::as_const(folders_)) {
                if (folder.id == *id) {
                    moveToFolder(folder);
                    return;
                }
            }
        },
        this);
    connect(menu_, &DocumentFolderMenu::closed, this, [this] {
        showFolderPicker_ = false;
        // The keyboard goes back to the button that opened the menu, not past the panel.
        if (isVisible() && change_->isVisible())
            change_->setFocus(Qt::PopupFocusReason);
    });
    menu_->popUp(change_);
    // A screen reader finds the menu in the panel while it is open.
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

void VaultDocumentDetailView::moveToNoFolder()
{
    currentFolderId_.reset();
    refreshFolderRow();
    setNotStored(QString());
    if (onMoveToFolder_)
        onMoveToFolder_(std::nullopt);
    showFolderPicker_ = false;
    if (menu_)
        menu_->close();
}

void VaultDocumentDetailView::moveToFolder(const VaultFolder& folder)
{
    currentFolderId_ = folder.id;
    refreshFolderRow();
    setNotStored(QString());
    if (onMoveToFolder_)
        onMoveToFolder_(folder.id);
    showFolderPicker_ = false;
    if (menu_)
        menu_->close();
}

void VaultDocumentDetailView::updateDraftContent(const QString& content)
{
    draftContent_ = content;
    if (note_)
        note_->setContent(content);
    refreshInteractiveActions();
    refreshSaveButton();
}

void VaultDocumentDetailView::applyFormResponses(const InteractiveResponse& responses)
{
    draftResponses_ = responses;
    refreshSaveButton();
    setNotStored(QString());
    if (onResponsesUpdate_)
        onResponsesUpdate_(responses);
}

} // namespace zered
