#include "onboarding/OnboardingPainPoints.h"

#include "design/Accessibility.h"
#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Entrance.h"
#include "design/Glass.h"
#include "design/HoverButton.h"
#include "design/PaintedView.h"
#include "design/PillButton.h"
#include "design/ShadowedEffect.h"
#include "design/Surface.h"
#include "design/Symbols.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "design/WhenShown.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"

#include <QBoxLayout>
#include <QPainter>
#include <QStackedLayout>

namespace zered {

PainPointCard::PainPointCard(const PainPointOption& option, QWidget* parent)
    : HoverButton(parent)
    , option_(option)
{
    setText(option.label);
    setAccessibleName(option.label);
    setAccessibleDescription(option.sublabel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    state_ = new Tween(
        0,
        [this](qreal) {
            update();
            tile_->update();
        },
        this);
    hover_ = new Tween(
        0, [this](qreal) { update(); }, this);
    check_ = new Tween(
        0, [this](qreal) { mark_->update(); }, this);
    connect(this, &HoverButton::hoverChanged, this,
            [this](bool hovered) { hover_->animateTo(hovered ? 1 : 0, Curve::easeOut(0.14)); });

    const QColor colour = Color::hex(option.iconColor);
    auto* row = hbox(this, 16);
    row->setContentsMargins(16, 12, 16, 12);
    tile_ = new PaintedView(
        QSize(42, 42),
        [this, colour](QPainter& p, const QRectF& r) {
            const qreal s = state_->value();
            p.fillPath(Glass::roundedRect(r, 11), Color::withOpacity(colour, 0.08 + 0.06 * s));
            Symbols::drawCentered(p, option_.icon, r.center(), 15,
                                  Color::withOpacity(colour, 0.75 + 0.25 * s), QFont::DemiBold);
        },
        this);
    row->addWidget(tile_);
    auto* texts = new QWidget(this);
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* textColumn = vbox(texts, 2);
    textColumn->addWidget(
        new TextView(option.label, ob::sans(13, QFont::DemiBold), Color::charcoal(), texts));
    textColumn->addWidget(
        new TextView(option.sublabel, ob::sans(11, QFont::Medium), Color::zeredGray(), texts));
    row->addWidget(texts, 1);
    mark_ = new PaintedView(
        QSize(22, 22),
        [this](QPainter& p, const QRectF& r) {
            const qreal c = std::clamp(check_->value(), 0.0, 1.2);
            if (c < 1) {
                p.setPen(QPen(
                    Color::withOpacity(Color::zeredLightGray(), 1 - std::clamp(c, 0.0, 1.0)), 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
            }
            if (c > 0) {
                // The pink disc pops in with the spring.
                p.save();
                p.translate(r.center());
                p.scale(c, c);
                p.setOpacity(std::min(1.0, c));
                p.setPen(Qt::NoPen);
                p.setBrush(Color::zeredPink());
                p.drawEllipse(QRectF(-11, -11, 22, 22));
                Symbols::drawCentered(p, QStringLiteral("checkmark"), QPointF(0, 0), 9, Qt::white,
                                      QFont::Bold);
                p.restore();
            }
        },
        this);
    row->addWidget(mark_);
}

void PainPointCard::setSelected(bool selected)
{
    Accessibility::setChecked(this, selected);
    if (selected == selected_)
        return;
    selected_ = selected;
    state_->animateTo(selected ? 1 : 0, Curve::easeOut(0.14));
    check_->animateTo(selected ? 1 : 0, Curve::springy(0.2, 0.7));
}

void PainPointCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = state_->value();
    const qreal h = hover_->value() * (1 - s);
    const QPainterPath shape =
        Glass::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
    const QColor plainFill = Color::mix(Qt::white, Color::paleGray(), h);
    p.fillPath(shape, Color::mix(plainFill, Color::withOpacity(Color::zeredPink(), 0.04), s));
    p.setPen(
        QPen(Color::mix(Color::zeredLightGray(), Color::withOpacity(Color::zeredPink(), 0.35), s),
             1 + 0.5 * s));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

OnboardingPainPoints::OnboardingPainPoints(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OnboardingPainPoints"));
    auto* row = hbox(this);
    row->addWidget(new OBSidebar(4, OBSidebar::standardSteps(), this));
    auto* content = new Surface(Qt::white, this);
    auto* column = vbox(content);
    column->addWidget(ob::pageHeader(QStringLiteral("STEP 4 OF 6"),
                                     QStringLiteral("What brings\nyou here?"),
                                     QStringLiteral("Select everything that frustrates you today."),
                                     QMargins(44, 44, 44, 28), content));
    // The cards lie on the content itself, not in a box of their own: a card rising into place
    // is drawn below its slot, which a box just its list's height would cut.
    auto* listLayout = vbox(nullptr, 10);
    listLayout->setContentsMargins(44, 0, 44, 0);
    const QList<PainPointOption> options = vm_.painPointOptions();
    QList<Entrance*> entrances;
    for (const PainPointOption& option : options) {
        auto* card = new PainPointCard(option, content);
        listLayout->addWidget(card);
        connect(card, &QAbstractButton::clicked, this,
                [this, id = option.id] { vm_.togglePainPoint(id); });
        cards_.append(card);
        entrances.append(new Entrance(card, 16));
    }
    column->addLayout(listLayout);
    column->addStretch(1);

    auto* bar = new QWidget(content);
    auto* barLayout = hbox(bar, 8);
    barLayout->setContentsMargins(44, 0, 44, 36);
    auto* counterBox = new QWidget(bar);
    auto* stack = new QStackedLayout(counterBox);
    stack->setStackingMode(QStackedLayout::StackAll);
    hint_ = new TextView(QStringLiteral("You can continue without selecting"),
                         ob::sans(11, QFont::Medium), Color::zeredGray(), counterBox);
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    counter_ = new TextView(QString(), ob::sans(11, QFont::Medium), Color::zeredPink(), counterBox);
    counter_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stack->addWidget(hint_);
    stack->addWidget(counter_);
    barLayout->addWidget(counterBox);
    barLayout->addStretch(1);
    PillButton::Look continueLook = ob::accentLook(ob::bold(14), 14, {0, 5}, {28, 13, 28, 13});
    continueLook.symbol = QStringLiteral("arrow.right");
    continueLook.symbolSize = 11;
    continueLook.symbolWeight = Symbols::Weight::bold;
    continueLook.markTrails = true;
    continue_ = ob::pillButton(QStringLiteral("Continue"), continueLook, bar);
    ControlFeedback::setNoPressedLook(continue_);
    barLayout->addWidget(continue_);
    column->addWidget(bar);
    row->addWidget(content, 1);

    // The counter slides in from the leading edge as it fades in; the hint only fades.
    counterShown_ = new Tween(
        0,
        [this](qreal t) {
            ShadowedEffect::of(counter_)->setOpacity(t);
            ShadowedEffect::of(counter_)->setOffset(
                QPointF(-counter_->sizeHint().width() * (1 - t), 0));
            ShadowedEffect::of(hint_)->setOpacity(1 - t);
        },
        this);

    connect(continue_, &QAbstractButton::clicked, this, [this] { vm_.advanceStep(); });
    connect(&vm_, &OnboardingViewModel::selectedPainPointsChanged, this,
            [this] { updateSelection(true); });
    updateSelection(false);

    onFirstShow(this, [entrances] {
        for (int i = 0; i < entrances.size(); ++i)
            entrances[i]->run(Curve::easeOut(0.32, i * 0.055));
    });
}

QString OnboardingPainPoints::counterText() const
{
    return vm_.selectedPainPoints().isEmpty() ? hint_->text() : counter_->text();
}

void OnboardingPainPoints::updateSelection(bool animated)
{
    const QSet<QString>& selected = vm_.selectedPainPoints();
    for (PainPointCard* card : std::as_const(cards_))
        card->setSelected(selected.contains(card->option().id));
    const bool empty = selected.isEmpty();
    if (!empty)
        counter_->setText(QStringLiteral("%1 selected").arg(selected.size()));
    // The one going fades out, but a screen reader must not read it beside the one coming.
    Accessibility::setUnread(counter_, empty);
    Accessibility::setUnread(hint_, !empty);
    if (empty != wasEmpty_ || !animated) {
        if (animated)
            counterShown_->animateTo(empty ? 0 : 1, Curve::easeOut(0.2));
        else
            counterShown_->setNow(empty ? 0 : 1);
    }
    wasEmpty_ = empty;
}

} // namespace zered
