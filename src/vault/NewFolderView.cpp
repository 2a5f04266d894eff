#include "vault/NewFolderView.h"

#include "backend/VaultService.h"
#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/Shadow.h"
#include "design/SheetHeader.h"
#include "model/Error.h"
#include "platform/Log.h"
#include "vault/FailureNote.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zered {

namespace {

// The platform's divider drawn over the light grey.
Divider* divider(QWidget* parent)
{
    auto* line = new Divider(parent);
    line->setBacking(Color::zeredLightGray());
    return line;
}

} // namespace

NewFolderView::NewFolderView(QUuid userId, std::function<void(const VaultFolder&)> onCreate,
                             QWidget* host, VaultService* vault, const QColor& accentColor)
    : ModalLayer(host)
    , userId_(userId)
    , onCreate_(std::move(onCreate))
    , vault_(vault ? *vault : VaultService::shared())
    , accent_(accentColor)
{
    setAccessibleName(QStringLiteral("New folder"));
    setBackdropColor(Color::withOpacity(Color::zeredBlack(), 0.3));
    setCardStyle(Qt::white, 20, Qt::transparent, 1,
                 Shadow{Color::withOpacity(Color::zeredBlack(), 0.1), 20, QPointF(0, 6)});

    auto* column = new QVBoxLayout(card());
    column_ = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header =
        new SheetHeader(QStringLiteral("NEW FOLDER"), QStringLiteral("Organise your documents"),
                        SheetHeader::compact(accent_), card());
    close_ = header->closeButton();
    column->addWidget(header);
    column->addWidget(divider(card()));

    // Name field on a white capsule.
    auto* fieldRow = new QVBoxLayout;
    fieldRow->setContentsMargins(24, 24, 24, 24);
    auto* capsule = new RoundedBox(card());
    capsule->setFill(Qt::white);
    capsule->setCornerRadius(-1);
    capsule->setBorder(Color::zeredLightGray(), 0.5);
    auto* capsuleLayout = new QHBoxLayout(capsule);
    capsuleLayout->setContentsMargins(20, 12, 20, 12);
    field_ = new QLineEdit(capsule);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Folder name..."));
    field_->setAccessibleName(QStringLiteral("Folder name"));
    field_->setFont(Fonts::instrumentSans(14, QFont::Medium));
    field_->setTextMargins(0, 0, 0, 0);
    QPalette fieldPalette = field_->palette();
    fieldPalette.setColor(QPalette::Text, Color::charcoal());
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::PlaceholderText, Color::withOpacity(Color::charcoal(), 0.35));
    field_->setPalette(fieldPalette);
    capsuleLayout->addWidget(field_);
    fieldRow->addWidget(capsule);
    note_ = new FailureNote(card());
    note_->setObjectName(QStringLiteral("newFolderNote"));
    note_->hide();
    fieldRow->addSpacing(12);
    fieldRow->addWidget(note_);
    column->addLayout(fieldRow);
    column->addWidget(divider(card()));

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 24, 24, 24);
    footer->setSpacing(12);
    footer->addStretch(1);
    cancel_ = new PillButton(card());
    cancel_->setText(QStringLiteral("Cancel"));
    PillButton::Look cancelLook;
    cancelLook.font = Fonts::display(13, QFont::Bold);
    cancelLook.textColor = Color::zeredTextSecondary();
    cancelLook.padding = QMargins(20, 10, 20, 10);
    cancelLook.fill = Color::systemGray6();
    cancel_->setLook(cancelLook);
    footer->addWidget(cancel_);
    create_ = new PillButton(card());
    spinner_ = new ActivityIndicator(13, create_);
    spinner_->setFixedSize(spinner_->sizeHint());
    spinner_->setColor(Qt::white);
    spinner_->hide();
    footer->addWidget(create_);
    column->addLayout(footer);

    connect(field_, &QLineEdit::textChanged, this, &NewFolderView::refreshCreateButton);
    // What was told was about the name sent: an edited name has not been tried yet.
    connect(field_, &QLineEdit::textEdited, this, &NewFolderView::clearFailure);
    connect(field_, &QLineEdit::returnPressed, this, [this] { createFolder(); });
    connect(create_, &QAbstractButton::clicked, this, [this] { createFolder(); });
    connect(cancel_, &QAbstractButton::clicked, this, &ModalLayer::dismissRequested);
    connect(close_, &QAbstractButton::clicked, this, &ModalLayer::dismissRequested);
    refreshCreateButton();

    fitCard();
    field_->setFocus(Qt::OtherFocusReason);
}

QString NewFolderView::name() const
{
    return field_->text();
}

void NewFolderView::fitCard()
{
    // The note's wrapped lines make the height depend on the card's width.
    column_->activate();
    const int height = column_->hasHeightForWidth() ? column_->heightForWidth(int(width))
                                                    : column_->sizeHint().height();
    setCardSize(QSizeF(width, height));
}

void NewFolderView::tellFailure(const QString& heading, const QString& reason)
{
    note_->setTexts(heading, reason);
    note_->show();
    fitCard();
}

void NewFolderView::clearFailure()
{
    if (note_->isHidden())
        return;
    note_->hide();
    fitCard();
}

void NewFolderView::setSaving(bool saving)
{
    isSaving_ = saving;
    refreshCreateButton();
}

void NewFolderView::refreshCreateButton()
{
    const bool empty = field_->text().isEmpty();
    create_->setText(isSaving_ ? QStringLiteral("Creating...") : QStringLiteral("Create Folder"));
    PillButton::Look look;
    look.font = Fonts::display(13, QFont::Bold);
    look.textColor = Qt::white;
    look.spacing = 6;
    look.padding = QMargins(20, 10, 20, 10);
    look.fill = empty ? Color::zeredGray() : accent_;
    if (isSaving_) {
        // The spinner stands where the symbol does.
        look.padding.setLeft(20 + spinner_->width() + 6);
    } else {
        look.symbol = QStringLiteral("folder.badge.plus");
        look.symbolSize = 12;
        look.symbolWeight = Symbols::Weight::bold;
        look.symbolColor = Qt::white;
    }
    create_->setLook(look);
    create_->setEnabled(!empty && !isSaving_);
    spinner_->setVisible(isSaving_);
    spinner_->move(20, (create_->sizeHint().height() - spinner_->height()) / 2);
}

QCoro::Task<void> NewFolderView::createFolder()
{
    if (field_->text().isEmpty() || isSaving_)
        co_return;
    clearFailure();
    setSaving(true);
    const QPointer<NewFolderView> self(this);
    // Everything the rest needs: the sheet may be closed before the backend answers.
    const auto onCreate = onCreate_;
    VaultService& vault = vault_;
    const QUuid userId = userId_;
    const QString name = field_->text();
    std::optional<VaultFolder> folder;
    std::optional<Error> failure;
    try {
        folder = co_await vault.createFolder(userId, name, std::nullopt);
    } catch (const Error& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = Error(Error::Kind::Other, QString::fromUtf8(error.what()));
    }
    if (folder && onCreate)
        onCreate(*folder);
    // Whether the folder is there could not be learnt: telling it as refused would invite a
    // second one.
    const bool unconfirmed = failure && failure->code() == VaultService::unconfirmedCode;
    if (failure) {
        zlog((unconfirmed ? QStringLiteral("[NewFolderView] Folder creation not confirmed: ")
                          : QStringLiteral("[NewFolderView] Folder creation failed: ")) +
             failure->description());
    }
    if (!self)
        co_return;
    self->setSaving(false);
    if (folder) {
        Q_EMIT self->dismissRequested();
    } else if (failure) {
        self->tellFailure(
            unconfirmed ? QStringLiteral("Not confirmed: the folder may not have been created")
                        : QStringLiteral("The folder was not created"),
            failure->description());
    }
}

} // namespace zered
