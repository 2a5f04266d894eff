#include "onboarding/OBBranchQuestionPage.h"

#include "design/Accessibility.h"
#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/EmojiView.h"
#include "design/Glass.h"
#include "design/HoverButton.h"
#include "design/Shadow.h"
#include "design/ShadowedEffect.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "onboarding/OnboardingStyle.h"

#include <QBoxLayout>
#include <QPainter>

namespace zered {

OBBranchQuestionPage::OBBranchQuestionPage(const QString& step, const QString& question,
                                           const QString& subtitle, QWidget* cards, QWidget* parent)
    : QWidget(parent)
    , cards_(cards)
{
    setObjectName(QStringLiteral("OBBranchQuestionPage"));
    auto* column = vbox(this);
    column->addWidget(ob::pageHeader(step, question, subtitle, QMargins(44, 52, 44, 36), this));
    auto* area = new QWidget(this);
    auto* areaLayout = vbox(area);
    areaLayout->setContentsMargins(44, 0, 44, 44);
    cards->setParent(area);
    areaLayout->addWidget(cards);
    // One answer among the cards: radio buttons under the question.
    const QList<BranchCard*> options =
        cards->findChildren<BranchCard*>(QString(), Qt::FindDirectChildrenOnly);
    Accessibility::setSingleChoice(cards, question, {options.cbegin(), options.cend()});
    column->addWidget(area, 1);
}

BranchCard::BranchCard(const QString& emoji, const QString& label, QWidget* parent)
    : HoverButton(parent)
{
    setText(label);
    setAccessibleName(label);
    ControlFeedback::setNoPressedLook(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = vbox(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->addStretch(1);
    emoji_ = new EmojiView(emoji, 32, this);
    column->addWidget(emoji_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    label_ = new TextView(label, ob::sans(14, QFont::Medium), Color::zeredTextSecondary(), this);
    label_->setAlignment(Qt::AlignHCenter);
    column->addWidget(label_);
    column->addStretch(1);
    hover_ = new Tween(
        0, [this](qreal t) { apply(t); }, this);
    connect(this, &HoverButton::hoverChanged, this,
            [this](bool hovered) { hover_->animateTo(hovered ? 1 : 0, Curve::easeOut(0.18)); });
    apply(0);
}

void BranchCard::apply(qreal t)
{
    label_->setColor(Color::mix(Color::zeredTextSecondary(), Qt::white, t));
    emoji_->setGreyscale(0.5 * t);
    ShadowedEffect::of(this)->setShadow(
        Shadow{Color::mix(QColor(0, 0, 0, int(0.04 * 255)),
                          Color::withOpacity(Color::charcoal(), 0.12), t),
               12, QPointF(0, 4)},
        [](const QRectF& bounds) { return Glass::roundedRect(bounds, 18); });
    update();
}

void BranchCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = hover_->value();
    const QPainterPath shape = Glass::roundedRect(QRectF(rect()), 18);
    p.fillPath(shape, Color::mix(Qt::white, Color::charcoal(), t));
    const QColor border = Color::withOpacity(Color::zeredLightGray(), 1 - t);
    if (border.alpha() > 0)
        Glass::paintInnerBorder(p, shape, border, 1);
}

} // namespace zered
