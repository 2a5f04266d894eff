#include "onboarding/OnboardingBranch2.h"

#include "design/Accessibility.h"
#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Glass.h"
#include "design/HoverButton.h"
#include "design/PictureView.h"
#include "design/PillButton.h"
#include "design/Surface.h"
#include "design/Symbols.h"
#include "design/Tween.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>

namespace zered {

namespace {
constexpr qreal kPadding = 14;
constexpr qreal kLogoFrame = 50;
constexpr qreal kLogo = 42;
constexpr qreal kGap = 8;

// The continue capsule waits, greyed, until a tool is chosen.
PillButton::Look continueLook(bool waiting)
{
    PillButton::Look look = ob::accentLook(ob::bold(14), 14, {0, 5}, {28, 13, 28, 13});
    if (waiting) {
        look.fill = Color::paleGray();
        look.textColor = look.symbolColor = Color::zeredGray();
        look.shadow.color = Qt::transparent;
    }
    return look;
}
} // namespace

ToolLogoCard::ToolLogoCard(AITool tool, QWidget* parent)
    : HoverButton(parent)
    , tool_(tool)
    , logo_(PictureView::image(logoAssetName(tool)))
{
    setText(toRaw(tool));
    setAccessibleName(toRaw(tool));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    state_ = new Tween(
        0, [this](qreal) { update(); }, this);
    hover_ = new Tween(
        0, [this](qreal) { update(); }, this);
    badge_ = new Tween(
        0, [this](qreal) { update(); }, this);
    connect(this, &HoverButton::hoverChanged, this,
            [this](bool hovered) { hover_->animateTo(hovered ? 1 : 0, Curve::easeOut(0.15)); });
}

void ToolLogoCard::setSelected(bool selected)
{
    Accessibility::setChecked(this, selected);
    if (selected == selected_)
        return;
    selected_ = selected;
    state_->animateTo(selected ? 1 : 0, Curve::easeOut(0.15));
    badge_->animateTo(selected ? 1 : 0, Curve::springy(0.25, 0.7));
}

QSize ToolLogoCard::sizeHint() const
{
    const qreal name = QFontMetricsF(ob::sans(10, QFont::DemiBold)).lineSpacing();
    return {90, int(std::ceil(kPadding + kLogoFrame + kGap + name + kPadding))};
}

QSize ToolLogoCard::minimumSizeHint() const
{
    return {int(kLogoFrame + 6), sizeHint().height()};
}

void ToolLogoCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = state_->value();
    const qreal h = hover_->value() * (1 - s); // selected styling wins over the hover
    const QRectF bounds(rect());
    const QPainterPath shape = Glass::roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 14);

    const QColor plainFill = Color::mix(Qt::transparent, Color::paleGray(), h);
    const QColor plainLine = Color::mix(Qt::transparent, Color::zeredLightGray(), h);
    p.fillPath(shape, Color::mix(plainFill, Color::withOpacity(Color::zeredAccent(), 0.18), s));
    const QColor line = Color::mix(plainLine, Color::withOpacity(Color::zeredAccent(), 0.6), s);
    if (line.alpha() > 0) {
        p.setPen(QPen(line, 1 + 0.5 * s));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

    // The logo, centred in its 50-point frame.
    const QRectF frame((bounds.width() - kLogoFrame) / 2, kPadding, kLogoFrame, kLogoFrame);
    const QRectF logo(frame.center() - QPointF(kLogo / 2, kLogo / 2), QSizeF(kLogo, kLogo));
    PictureView::paintFitted(p, logo_, logo, 11);

    // The name: one line, shrinking to 80 % before it is cut.
    QFont nameFont = ob::sans(10, selected_ ? QFont::DemiBold : QFont::Normal);
    const qreal room = bounds.width() - 8;
    const qreal natural = QFontMetricsF(nameFont).horizontalAdvance(text());
    if (natural > room)
        nameFont.setPixelSize(std::max(8, int(std::floor(10 * std::max(0.8, room / natural)))));
    p.setFont(nameFont);
    p.setPen(selected_ ? Color::zeredTextPrimary() : Color::zeredTextSecondary());
    const qreal nameTop = frame.bottom() + kGap;
    p.drawText(QRectF(4, nameTop, room, bounds.height() - nameTop), Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(nameFont).elidedText(text(), Qt::ElideRight, room));

    // The badge: its top-right corner 7 points right of and above the logo's.
    const qreal b = badge_->value();
    if (b > 0.001) {
        const qreal scale = 0.5 + 0.5 * b;
        const QPointF centre(logo.right() + 7 - 8, logo.top() - 7 + 8);
        p.save();
        p.setOpacity(std::clamp(b, 0.0, 1.0));
        p.translate(centre);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        p.setBrush(Color::zeredAccent());
        p.drawEllipse(QRectF(-8, -8, 16, 16));
        Symbols::drawCentered(p, QStringLiteral("checkmark"), QPointF(0, 0), 7,
                              Color::zeredTextPrimary(), QFont::Black);
        p.restore();
    }
}

OnboardingBranch2::OnboardingBranch2(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OnboardingBranch2"));
    auto* row = hbox(this);
    row->addWidget(new OBSidebar(3, OBSidebar::standardSteps(), this));
    auto* content = new Surface(Qt::white, this);
    auto* column = vbox(content);
    column->addWidget(ob::pageHeader(
        QStringLiteral("STEP 3 OF 6"), QStringLiteral("What do you use\nevery day?"),
        QStringLiteral("Select all the tools you use."), QMargins(44, 40, 44, 24), content));

    scroll_ = new QScrollArea(content);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* gridHost = new QWidget;
    gridHost->setAutoFillBackground(false);
    auto* grid = new QGridLayout(gridHost);
    grid->setContentsMargins(44, 0, 44, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setAlignment(Qt::AlignTop);
    const QList<AITool> tools = OnboardingViewModel::tools(vm_.userRole());
    columns_ = columnsFor(tools.size());
    for (int i = 0; i < tools.size(); ++i) {
        auto* card = new ToolLogoCard(tools[i], gridHost);
        grid->addWidget(card, i / columns_, i % columns_);
        connect(card, &QAbstractButton::clicked, this,
                [this, tool = tools[i]] { vm_.toggleTool(tool); });
        cards_.append(card);
    }
    for (int c = 0; c < columns_; ++c)
        grid->setColumnStretch(c, 1);
    scroll_->setWidget(gridHost);
    gridHost->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    auto* bar = new QWidget(content);
    auto* barLayout = hbox(bar);
    barLayout->setContentsMargins(0, 20, 0, 20);
    continue_ = ob::pillButton(QString(), continueLook(true), bar);
    ControlFeedback::setNoPressedLook(continue_);
    barLayout->addStretch(1);
    barLayout->addWidget(continue_);
    barLayout->addStretch(1);
    column->addWidget(bar);
    row->addWidget(content, 1);

    connect(continue_, &QAbstractButton::clicked, this, [this] { vm_.continueFromTools(); });
    connect(&vm_, &OnboardingViewModel::selectedToolsChanged, this,
            [this] { updateSelection(true); });
    updateSelection(false);
}

void OnboardingBranch2::updateSelection(bool animated)
{
    for (ToolLogoCard* card : std::as_const(cards_))
        card->setSelected(vm_.isToolSelected(card->tool()));
    const auto n = vm_.selectedTools().size();
    const bool empty = n == 0;
    continue_->setLabel(empty ? QStringLiteral("Select at least one tool")
                              : QStringLiteral("Continue (%1 selected) \u2192").arg(n));
    continue_->setEnabled(!empty);
    if (empty != wasEmpty_ || !animated) {
        if (animated)
            continue_->blendToLook(continueLook(empty), Curve::easeOut(0.2));
        else
            continue_->setLook(continueLook(empty));
    }
    wasEmpty_ = empty;
}

} // namespace zered
