#include "vault/FailureNote.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/PillButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zered {

FailureNote::FailureNote(QWidget* parent)
    : RoundedBox(parent)
{
    setCornerRadius(10);
    setFill(Color::withOpacity(Color::systemRed(), 0.08));
    setBorder(Color::withOpacity(Color::systemRed(), 0.25), 1);
    auto* row = new QHBoxLayout(this);
    row_ = row;
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(Labels::symbol(QStringLiteral("exclamationmark.triangle.fill"),
                                  Color::systemRed(), 14, Symbols::Weight::regular, this),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    heading_ = Labels::text(QString(), Fonts::system(13, QFont::DemiBold), Color::charcoal(), this);
    heading_->setWordWrap(true);
    heading_->setTextFormat(Qt::PlainText);
    texts->addWidget(heading_);
    reason_ = Labels::text(QString(), Fonts::system(12), Color::charcoal(), this);
    reason_->setWordWrap(true);
    reason_->setTextFormat(Qt::PlainText);
    texts->addWidget(reason_);
    row->addLayout(texts, 1);
    Accessibility::setOutcomeLine(this);
}

void FailureNote::setTexts(const QString& heading, const QString& reason)
{
    heading_->setText(heading);
    reason_->setText(reason);
    Accessibility::setOutcomeText(this, heading + QStringLiteral(". ") + reason);
}

QString FailureNote::heading() const
{
    return heading_->text();
}

QString FailureNote::reason() const
{
    return reason_->text();
}

PillButton* FailureNote::action(const QString& text)
{
    if (!action_) {
        action_ = new PillButton(this);
        PillButton::Look look;
        look.font = Fonts::system(12, QFont::DemiBold);
        look.textColor = Color::charcoal();
        look.padding = QMargins(12, 6, 12, 6);
        look.fill = Qt::white;
        look.border = Color::withOpacity(Color::systemRed(), 0.25);
        action_->setLook(look);
        row_->addWidget(action_, 0, Qt::AlignVCenter);
    }
    action_->setLabel(text);
    return action_;
}

} // namespace zered
