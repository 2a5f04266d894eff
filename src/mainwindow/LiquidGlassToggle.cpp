#include "mainwindow/LiquidGlassToggle.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/FrostedGlass.h"
#include "design/Glass.h"
#include "design/Tween.h"
#include "design/ZeredStrings.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace zered {

namespace {
constexpr QMargins kLabelPadding{16, 7, 16, 7};
constexpr int kInset = 4;

QFont tabFont(bool selected)
{
    return Fonts::system(13, selected ? QFont::DemiBold : QFont::Normal);
}

const Shadow& highlightShadow()
{
    static const Shadow shadow{Color::withOpacity(Qt::black, 0.1), 4, QPointF(0, 2)};
    return shadow;
}
} // namespace

// One tab's title; its highlight is painted by the switcher, behind it.
class LiquidGlassToggle::TabButton : public QAbstractButton
{
public:
    TabButton(ChatTab tab, bool selected, QWidget* parent)
        : QAbstractButton(parent)
        , tab_(tab)
        , selected_(new Tween(selected ? 1 : 0, this))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        ControlFeedback::setFocusRadius(this, -1);
        // A tab of three, the current one selected, as a screen reader reads a tab bar.
        Accessibility::setPressable(this, QAccessible::PageTab);
        Accessibility::setSelected(this, selected);
        connect(selected_, &Tween::changed, this, [this] {
            update();
            parentWidget()->update();
        });
    }

    ChatTab tab() const { return tab_; }
    double amount() const { return std::clamp(selected_->value(), 0.0, 1.0); }
    void setSelected(bool selected, bool animated)
    {
        Accessibility::setSelected(this, selected);
        selected_->moveTo(selected ? 1 : 0,
                          animated ? std::optional<Spring>(LiquidGlassToggle::selectSpring)
                                   : std::nullopt);
    }
    bool isSelected() const { return selected_->target() == 1.0; }

    QSize sizeHint() const override
    {
        // Measured in the selected weight, so a tab keeps its width when it is picked.
        const QFontMetricsF metrics(tabFont(true));
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + kLabelPadding.left() +
                    kLabelPadding.right(),
                int(std::ceil(metrics.height())) + kLabelPadding.top() + kLabelPadding.bottom()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double t = amount();
        p.setFont(tabFont(isSelected()));
        p.setPen(Color::mix(Color::withOpacity(Qt::black, 0.45), Qt::black, t));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    ChatTab tab_;
    Tween* selected_;
};

LiquidGlassToggle::LiquidGlassToggle(ChatTab selection, ZeredStrings& L, QWidget* parent)
    : QWidget(parent)
    , selection_(selection)
    , L_(L)
{
    setObjectName(QStringLiteral("tabSwitcher"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kInset, kInset, kInset, kInset);
    layout->setSpacing(0);
    for (ChatTab tab : ChatTabs::allCases()) {
        auto* button = new TabButton(tab, tab == selection, this);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        layout->addWidget(button);
        buttons_.append(button);
    }
    connect(&L_, &ZeredStrings::languageChanged, this, &LiquidGlassToggle::retranslate);
    retranslate();
}

void LiquidGlassToggle::retranslate()
{
    for (TabButton* button : std::as_const(buttons_)) {
        button->setText(ChatTabs::title(button->tab(), L_.isFrench()));
        button->setAccessibleName(button->text());
        button->updateGeometry();
    }
    adjustSize();
}

void LiquidGlassToggle::selectTab(ChatTab tab)
{
    Motion::withAnimation(LiquidGlassToggle::selectSpring, [&] { setSelection(tab); });
    Q_EMIT selectionChanged(tab);
}

void LiquidGlassToggle::setSelection(ChatTab tab)
{
    selection_ = tab;
    const bool animated = isVisible() && Motion::currentAnimation().has_value();
    for (TabButton* button : std::as_const(buttons_))
        button->setSelected(button->tab() == tab, animated);
}

QAbstractButton* LiquidGlassToggle::button(ChatTab tab) const
{
    for (TabButton* button : buttons_) {
        if (button->tab() == tab)
            return button;
    }
    return nullptr;
}

double LiquidGlassToggle::highlight(ChatTab tab) const
{
    for (TabButton* button : buttons_) {
        if (button->tab() == tab)
            return button->amount();
    }
    return 0;
}

QSize LiquidGlassToggle::sizeHint() const
{
    return layout()->sizeHint();
}

QPainterPath LiquidGlassToggle::shadowShape() const
{
    return Glass::capsule(QRectF(rect()));
}

Shadow LiquidGlassToggle::castShadow() const
{
    return Shadow{Color::withOpacity(Qt::black, 0.08), 8, QPointF(0, 4)};
}

void LiquidGlassToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = shadowShape();
    Glass::paintFrostedGlass(p, this, backdrop_ ? backdrop_() : nullptr, capsule);
    for (TabButton* button : std::as_const(buttons_)) {
        const double amount = button->amount();
        if (amount <= 0)
            continue;
        const QPainterPath highlight = Glass::roundedRect(QRectF(button->geometry()), 20);
        p.save();
        p.setOpacity(amount);
        Glass::paintShadow(p, highlight, highlightShadow());
        p.fillPath(highlight, Color::white(0.72));
        p.restore();
    }
    Glass::paintInnerBorder(p, capsule, Color::withOpacity(Qt::black, 0.1), 1);
}

} // namespace zered
