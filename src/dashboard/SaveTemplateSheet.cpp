#include "dashboard/SaveTemplateSheet.h"

#include "dashboard/DashboardParts.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/Shadow.h"
#include "design/ZeredStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

using namespace DashboardParts;

SaveTemplateSheet::SaveTemplateSheet(const QString& title,
                                     std::function<void(const QString&)> titleChanged,
                                     std::function<void()> onSave, std::function<void()> dismiss,
                                     ZeredStrings& strings, QWidget* host)
    : ModalLayer(host)
{
    setObjectName(QStringLiteral("saveTemplateSheet"));
    setCardStyle(sheetBackground(), 16, Qt::transparent, 0,
                 Shadow{Color::withOpacity(Qt::black, 0.18), 30, QPointF(0, 10)});
    connect(this, &ModalLayer::dismissRequested, this, [dismiss] { dismiss(); });

    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    column->addWidget(wandCircle(56, 22, card()), 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    const QString heading = text(strings, QStringLiteral("Save as Template"),
                                 QStringLiteral("Sauvegarder comme template"));
    setAccessibleName(heading);
    texts->addWidget(Labels::text(heading, Fonts::display(17, QFont::Bold), Color::charcoal(),
                                  card(), Labels::Clicks::PassThrough),
                     0, Qt::AlignHCenter);
    QLabel* subtitle = Labels::text(
        text(strings, QStringLiteral("Give your template a name to find it easily later."),
             QStringLiteral("Donne un nom à ton template pour le retrouver "
                            "facilement.")),
        Fonts::instrumentSans(13), Color::zeredTextSecondary(), card(),
        Labels::Clicks::PassThrough);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    texts->addWidget(subtitle);
    column->addLayout(texts);

    field_ = new QLineEdit(title, card());
    // A long name opens showing its start, not scrolled to its end.
    field_->setCursorPosition(0);
    field_->setFrame(false);
    field_->setFont(Fonts::instrumentSans(14));
    field_->setPlaceholderText(
        text(strings, QStringLiteral("Template name…"), QStringLiteral("Nom du template…")));
    field_->setAccessibleName(field_->placeholderText());
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                              .arg(Color::charcoal().name()));
    connect(field_, &QLineEdit::textChanged, this, [titleChanged](const QString& text) {
        if (titleChanged)
            titleChanged(text);
    });
    auto* box = new RoundedBox(card());
    box->setFill(Color::systemGray6());
    box->setCornerRadius(12);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(16, 10, 16, 10);
    boxLayout->addWidget(field_);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cancel_ = new PillButton(card());
    cancel_->setText(text(strings, QStringLiteral("Cancel"), QStringLiteral("Annuler")));
    cancel_->setLook(capsuleLook(QString(), Fonts::instrumentSans(13, QFont::Medium),
                                 Color::zeredTextSecondary(), Color::systemGray6(),
                                 QMargins(20, 9, 20, 9)));
    connect(cancel_, &QAbstractButton::clicked, this, [dismiss] { dismiss(); });
    buttons->addWidget(cancel_);
    save_ = new PillButton(card());
    save_->setText(text(strings, QStringLiteral("Save →"), QStringLiteral("Sauvegarder →")));
    save_->setLook(capsuleLook(QString(), Fonts::display(13, QFont::Bold), Qt::white,
                               Color::charcoal(), QMargins(20, 9, 20, 9)));
    connect(save_, &QAbstractButton::clicked, this, [onSave, dismiss] {
        if (onSave)
            onSave();
        dismiss();
    });
    buttons->addWidget(save_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // As wide as the design says, as high as its content.
    setCardSize(QSizeF(380, column->heightForWidth(380) > 0 ? column->heightForWidth(380)
                                                            : column->sizeHint().height()));
    field_->setFocus();
}

void SaveTemplateSheet::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace zered
