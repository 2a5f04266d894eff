#include "conversation/TextElementView.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/StyledTextView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

TextElementView::TextElementView(const InteractiveElement& element, Binding<QString> text,
                                 bool isDisabled, QWidget* parent)
    : FormElementView(element, isDisabled, false, parent)
    , text_(std::move(text))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(questionLabel());

    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("fieldFrame"));
    frame_->installEventFilter(this);
    auto* inside = new QHBoxLayout(frame_);
    inside->setContentsMargins(14, 12, 14, 12);
    field_ = new QLineEdit(frame_);
    field_->setAccessibleName(element.label);
    field_->setPlaceholderText(QStringLiteral("Type your response..."));
    field_->setFrame(false);
    // Drawn on the frame's plate, whatever style sheet an ancestor sets.
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    field_->setFont(Fonts::system(13));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Color::zeredTextPrimary());
    palette.setColor(QPalette::Disabled, QPalette::Text, Color::zeredTextSecondary());
    palette.setColor(QPalette::PlaceholderText, Color::withOpacity(Qt::black, 0.25));
    field_->setPalette(palette);
    inside->addWidget(field_);
    column->addWidget(frame_);
    ControlFeedback::setFocusFrame(field_, frame_);
    ControlFeedback::setFocusRadius(frame_, 12);

    refresh();
    // Only the user's edits are answers; Return adds nothing to them.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) { text_.set(t); });
}

void TextElementView::refresh()
{
    const QString text = text_.get();
    // Rewriting the same text would move the caret to the end.
    if (field_->text() != text)
        field_->setText(text);
}

bool TextElementView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frame_ && event->type() == QEvent::Paint) {
        QPainter p(frame_);
        paintCard(p, QRectF(frame_->rect()), 12, isDisabled());
        return true;
    }
    return FormElementView::eventFilter(watched, event);
}

} // namespace zered
