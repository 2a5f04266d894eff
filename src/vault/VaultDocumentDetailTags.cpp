#include "vault/VaultDocumentDetailView.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/HorizontalScrollRow.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/Transition.h"
#include "design/ZeredStrings.h"
#include "vault/DocumentDetailParts.h"
#include "vault/TagChip.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zered {

using namespace documentdetail;

namespace {

// The tags block eases its editor in and out over 0.2 s and its list changes over 0.15 s:
// critically damped springs of those responses come to rest the same way.
constexpr Spring kTagEditing{0.2, 1.0};
constexpr Spring kTagList{0.15, 1.0};

} // namespace

QWidget* VaultDocumentDetailView::buildTagsBlock(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(Labels::text(QStringLiteral("TAGS"), Fonts::system(12, QFont::DemiBold),
                                   Color::systemGray(), block));
    header->addStretch(1);
    tagsSave_ = new PillButton(block);
    connect(tagsSave_, &QAbstractButton::clicked, this, [this] { saveTags(); });
    header->addWidget(tagsSave_);
    tagsEdit_ = new PillButton(block);
    tagsEdit_->setFixedSize(24, 24);
    connect(tagsEdit_, &QAbstractButton::clicked, this, [this] { toggleTagEditing(); });
    header->addWidget(tagsEdit_);
    column->addLayout(header);

    noTags_ = Labels::text(QString(), Fonts::system(12),
                           Color::withOpacity(Color::systemGray(), 0.6), block);
    column->addWidget(noTags_);
    tagChipRow_ = new HorizontalScrollRow(6, QMargins(), block);
    tagChipRow_->setFitsPieces(true);
    column->addWidget(tagChipRow_);

    tagInputRow_ = new RoundedBox(block);
    tagInputRow_->setCornerRadius(8);
    tagInputRow_->setFill(Color::withOpacity(Color::zeredBlack(), 0.04));
    auto* input = new QHBoxLayout(tagInputRow_);
    input->setContentsMargins(10, 7, 10, 7);
    input->setSpacing(8);
    tagField_ = plainField(Fonts::system(13), tagInputRow_);
    connect(tagField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { setNewTagText(text); });
    connect(tagField_, &QLineEdit::returnPressed, this, [this] { commitNewTag(); });
    input->addWidget(tagField_, 1);
    tagAdd_ = new PillButton(tagInputRow_);
    connect(tagAdd_, &QAbstractButton::clicked, this, [this] { commitNewTag(); });
    input->addWidget(tagAdd_);
    column->addWidget(tagInputRow_);
    return block;
}

void VaultDocumentDetailView::refreshTags()
{
    const bool french = strings_.isFrench();
    PillButton::Look edit;
    edit.symbol = isEditingTags_ ? QStringLiteral("xmark") : QStringLiteral("pencil");
    edit.symbolSize = 11;
    edit.symbolWeight = Symbols::Weight::medium;
    edit.symbolColor = Color::systemGray();
    edit.padding = QMargins(5, 5, 5, 5);
    edit.fill = Color::withOpacity(Color::zeredBlack(), 0.05);
    tagsEdit_->setLook(edit);
    if (isEditingTags_)
        tagsEdit_->setAccessibleName(french ? QStringLiteral("Fermer les tags")
                                            : QStringLiteral("Close tags"));
    else
        tagsEdit_->setAccessibleName(french ? QStringLiteral("Modifier les tags")
                                            : QStringLiteral("Edit tags"));

    Transition::setShown(tagsSave_, isEditingTags_ && draftTags_ != document_.tags, kPopIn, kPopIn);
    noTags_->setVisible(draftTags_.isEmpty() && !isEditingTags_);
    tagChipRow_->setVisible(!draftTags_.isEmpty());
    tagChipRow_->clear();
    const TagChipLook look{Fonts::system(12, QFont::Medium),
                           Color::withOpacity(Color::zeredBlack(), 0.8),
                           Color::withOpacity(Color::zeredBlack(), 0.06),
                           Color::withOpacity(Color::zeredBlack(), 0.5)};
    for (const QString& tag : draftTags_) {
        // Remove buttons only while the editor is open.
        std::function<void()> remove;
        if (isEditingTags_)
            remove = [this, tag] { removeTag(tag); };
        tagChipRow_->addWidget(makeTagChip(
            tag, look, remove,
            (french ? QStringLiteral("Retirer le tag ") : QStringLiteral("Remove tag ")) + tag));
    }

    Transition::setShown(tagInputRow_, isEditingTags_, TransitionStyle::moveAndFade(),
                         TransitionStyle::moveAndFade());
    if (tagField_->text() != newTagText_)
        tagField_->setText(newTagText_);
    PillButton::Look add;
    add.symbol = QStringLiteral("plus.circle.fill");
    add.symbolSize = 18;
    add.symbolColor = newTagText_.isEmpty() ? Color::withOpacity(Color::systemGray(), 0.3)
                                            : Color::zeredTextPrimary();
    add.padding = QMargins();
    add.fill = Qt::transparent;
    tagAdd_->setLook(add);
    tagAdd_->setAccessibleName(french ? QStringLiteral("Ajouter le tag")
                                      : QStringLiteral("Add tag"));
    // Disabled only for an empty field: spaces alone enable it (and then add nothing).
    tagAdd_->setEnabled(!newTagText_.isEmpty());
}

QList<QWidget*> VaultDocumentDetailView::tagChips() const
{
    return tagChipRow_->pieces();
}

void VaultDocumentDetailView::toggleTagEditing()
{
    isEditingTags_ = !isEditingTags_;
    // Closed without Save: the tags shown are the stored ones again, as any cancel does.
    if (!isEditingTags_)
        draftTags_ = document_.tags;
    Motion::withAnimation(kTagEditing, [this] { refreshTags(); });
    if (isEditingTags_)
        tagField_->setFocus();
}

void VaultDocumentDetailView::setNewTagText(const QString& text)
{
    newTagText_ = text;
    if (tagField_->text() != text)
        tagField_->setText(text);
    refreshTags();
}

void VaultDocumentDetailView::commitNewTag()
{
    const QString tag = normalizedTag(newTagText_);
    if (tag.isEmpty() || draftTags_.contains(tag))
        return;
    draftTags_.append(tag);
    newTagText_.clear();
    Motion::withAnimation(kTagList, [this] { refreshTags(); });
}

QString VaultDocumentDetailView::normalizedTag(const QString& typed)
{
    return typed.trimmed().remove(QLatin1Char('#')).toLower();
}

void VaultDocumentDetailView::removeTag(const QString& tag)
{
    draftTags_.removeAll(tag);
    Motion::withAnimation(kTagList, [this] { refreshTags(); });
}

void VaultDocumentDetailView::saveTags()
{
    setNotStored(QString());
    if (onUpdateTags_)
        onUpdateTags_(draftTags_);
    isEditingTags_ = false;
    Motion::withAnimation(kTagEditing, [this] { refreshTags(); });
}

} // namespace zered
