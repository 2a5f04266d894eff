#include "conversation/FormElementView.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/StyledTextView.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

FormElementView::FormElementView(const InteractiveElement& element, bool isDisabled, bool hasCard,
                                 QWidget* parent)
    : QWidget(parent)
    , element_(element)
    , hasCard_(hasCard)
{
    setEnabled(!isDisabled);
    setProperty("elementId", element.id);
}

StyledTextView* FormElementView::questionLabel(int maximumLines)
{
    label_ = new StyledTextView(this);
    label_->setObjectName(QStringLiteral("questionLabel"));
    label_->setTextFont(Fonts::system(14, QFont::Medium));
    label_->setMaximumLines(maximumLines);
    label_->setPlainText(element_.label);
    label_->setTextColor(isDisabled() ? Color::zeredTextSecondary() : Color::zeredTextPrimary());
    return label_;
}

QVBoxLayout* FormElementView::cardColumn()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(cardMargins());
    column->setSpacing(10);
    return column;
}

void FormElementView::paintEvent(QPaintEvent*)
{
    if (!hasCard_)
        return;
    QPainter p(this);
    paintCard(p, QRectF(rect()), 14, isDisabled());
}

void FormElementView::paintCard(QPainter& p, const QRectF& rect, qreal radius, bool locked)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Glass::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    p.fillPath(card, locked ? Color::withOpacity(Color::systemGray(), 0.06)
                            : Color::withOpacity(Qt::black, 0.04));
    p.setPen(QPen(Color::withOpacity(Qt::black, locked ? 0.06 : 0.08), 1));
    p.drawPath(card);
    p.restore();
}

void FormElementView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    if (label_)
        label_->setTextColor(isDisabled() ? Color::zeredTextSecondary()
                                          : Color::zeredTextPrimary());
    lockChanged();
    update();
}

} // namespace zered
