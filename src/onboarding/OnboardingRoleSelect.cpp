#include "onboarding/OnboardingRoleSelect.h"

#include "design/Accessibility.h"
#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/HoverButton.h"
#include "design/Surface.h"
#include "design/Tween.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>

namespace zered {

RoleCard::RoleCard(UserRole role, QWidget* parent)
    : HoverButton(parent)
    , role_(role)
{
    setText(toRaw(role));
    setAccessibleName(toRaw(role));
    setAccessibleDescription(roleDescription(role));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    highlight_ = new Tween(
        0, [this](qreal) { update(); }, this);
    connect(this, &HoverButton::hoverChanged, this, &RoleCard::updateHighlight);
}

void RoleCard::setSelected(bool selected)
{
    Accessibility::setChecked(this, selected);
    if (selected == selected_)
        return;
    selected_ = selected;
    updateHighlight();
}

bool RoleCard::isHighlighted() const
{
    return selected_ || isHovered();
}

qreal RoleCard::highlightProgress() const
{
    return highlight_->value();
}

void RoleCard::updateHighlight()
{
    highlight_->animateTo(isHighlighted() ? 1 : 0, Curve::easeOut(0.15));
}

QSize RoleCard::sizeHint() const
{
    return {180, kHeight};
}

QSize RoleCard::minimumSizeHint() const
{
    return {60, kHeight};
}

void RoleCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlight_->value();
    const QRectF bounds(rect());
    const QPainterPath shape = Glass::roundedRect(bounds, 16);
    p.fillPath(shape, Color::mix(Qt::white, Color::charcoal(), t));
    const QColor outline = Color::withOpacity(Color::zeredLightGray(), 1 - t);
    if (outline.alpha() > 0)
        Glass::paintInnerBorder(p, shape, outline, 1);

    const QRectF content = bounds.adjusted(16, 14, -16, -14);
    p.setFont(Fonts::colorEmoji(24));
    p.setPen(Qt::black);
    p.drawText(QRectF(content.left(), content.top(), content.width(), 34),
               Qt::AlignLeft | Qt::AlignTop, roleEmoji(role_));

    const QFont labelFont = ob::sans(13, QFont::DemiBold);
    const QFont descriptionFont = ob::sans(11, QFont::Medium);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF descriptionMetrics(descriptionFont);
    const qreal descriptionTop = content.bottom() - descriptionMetrics.lineSpacing();
    const qreal labelTop = descriptionTop - 3 - labelMetrics.lineSpacing();
    p.setFont(labelFont);
    p.setPen(Color::mix(Color::charcoal(), Qt::white, t));
    p.drawText(QRectF(content.left(), labelTop, content.width(), labelMetrics.lineSpacing()),
               Qt::AlignLeft | Qt::AlignVCenter,
               labelMetrics.elidedText(toRaw(role_), Qt::ElideRight, content.width()));
    p.setFont(descriptionFont);
    p.setPen(Color::mix(Color::zeredGray(), Color::white(0.55), t));
    p.drawText(
        QRectF(content.left(), descriptionTop, content.width(), descriptionMetrics.lineSpacing()),
        Qt::AlignLeft | Qt::AlignVCenter,
        descriptionMetrics.elidedText(roleDescription(role_), Qt::ElideRight, content.width()));
}

OnboardingRoleSelect::OnboardingRoleSelect(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OnboardingRoleSelect"));
    auto* row = hbox(this);
    row->addWidget(new OBSidebar(1, OBSidebar::standardSteps(), this));
    auto* content = new Surface(Qt::white, this);
    auto* column = vbox(content);
    const QString question = QStringLiteral("What's\nyour job?");
    column->addWidget(ob::pageHeader(QStringLiteral("STEP 1 OF 6"), question,
                                     QStringLiteral("Zered adapts the experience to your context."),
                                     QMargins(44, 48, 44, 32), content));
    auto* choices = new QWidget(content);
    auto* grid = new QGridLayout(choices);
    grid->setContentsMargins(44, 0, 44, 44);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    const QList<UserRole> roles = allCases<UserRole>();
    for (int i = 0; i < roles.size(); ++i) {
        auto* card = new RoleCard(roles[i], choices);
        card->setSelected(vm_.userRole() == roles[i]);
        grid->addWidget(card, i / 3, i % 3);
        connect(card, &QAbstractButton::clicked, this,
                [this, role = roles[i]] { vm_.selectRole(role); });
        cards_.append(card);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    Accessibility::setSingleChoice(choices, question, {cards_.cbegin(), cards_.cend()});
    column->addWidget(choices);
    column->addStretch(1);
    row->addWidget(content, 1);

    connect(&vm_, &OnboardingViewModel::userRoleChanged, this, [this] {
        for (RoleCard* card : std::as_const(cards_))
            card->setSelected(vm_.userRole() == card->role());
    });
}

} // namespace zered
