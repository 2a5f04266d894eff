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
    connect(field_, &QLineEdit::returnPressed, this, [this] { createFolder(); });
    connect(create_, &QAbstractButton::clicked, this, [this] { createFolder(); });
    connect(cancel_, &QAbstractButton::clicked, this, &ModalLayer::dismissRequested);
    connect(close_, &QAbstractButton::clicked, this, &ModalLayer::dismissRequested);
    refreshCreateButton();

    setCardSize(QSizeF(width, column->sizeHint().height()));
    field_->setFocus(Qt::OtherFocusReason);
}

QString NewFolderView::name() const
{
    return field_->text();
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
    setSaving(true);
    const QPointer<NewFolderView> self(this);
    // Everything the rest needs: the sheet may be closed before the backend answers.
    const auto onCreate = onCreate_;
    VaultService& vault = vault_;
    const QUuid userId = userId_;
    const QString name = field_->text();
    std::optional<VaultFolder> folder;
    try {
        folder = co_await vault.createFolder(userId, name, std::nullopt);
    } catch (const std::exception&) {
        // Nothing is shown: the name stays for another try.
    }
    if (folder && onCreate)
        onCreate(*folder);
    if (!self)
        co_return;
    if (folder)
        Q_EMIT self->dismissRequested();
    self->setSaving(false);
}

} // namespace zered
