#include "onboarding/OBSidebar.h"

#include "design/Color.h"
#include "design/PictureView.h"
#include "design/Symbols.h"
#include "onboarding/OnboardingColors.h"
#include "onboarding/OnboardingStyle.h"

#include <QPainter>

namespace zered {

namespace {
constexpr qreal kRowHeight = 34; // the 20-point circle and 7 points above and below
constexpr qreal kConnector = 9;
constexpr qreal kRowInset = 18;
constexpr qreal kCircle = 20;
constexpr qreal kListBottom = 28;
} // namespace

const QList<OBSidebar::SStep>& OBSidebar::standardSteps()
{
    static const QList<SStep> steps = {
        {1, QStringLiteral("Your role")},     {2, QStringLiteral("Your profile")},
        {3, QStringLiteral("Your tools")},    {4, QStringLiteral("Why Zered?")},
        {5, QStringLiteral("Your document")}, {6, QStringLiteral("First prompt")},
    };
    return steps;
}

OBSidebar::OBSidebar(int currentStep, QList<SStep> steps, QWidget* parent)
    : QWidget(parent)
    , currentStep_(currentStep)
    , steps_(std::move(steps))
    , logo_(PictureView::image(QStringLiteral("ZeredLogo")))
{
    setObjectName(QStringLiteral("OBSidebar"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QStringList names;
    for (const SStep& step : steps_)
        names << step.label;
    setAccessibleName(QStringLiteral("Onboarding steps"));
    setAccessibleDescription(names.join(QStringLiteral(", ")));
}

OBSidebar::Indicator OBSidebar::indicator(int id) const
{
    if (id < currentStep_)
        return Indicator::Done;
    return id == currentStep_ ? Indicator::Current : Indicator::Upcoming;
}

qreal OBSidebar::listTop() const
{
    const qreal listHeight =
        steps_.size() * kRowHeight + std::max<qsizetype>(0, steps_.size() - 1) * kConnector;
    return height() - kListBottom - listHeight;
}

QRectF OBSidebar::indicatorRect(int id) const
{
    qreal y = listTop();
    for (const SStep& step : steps_) {
        if (step.id == id)
            return {kRowInset, y + (kRowHeight - kCircle) / 2, kCircle, kCircle};
        y += kRowHeight + kConnector;
    }
    return {};
}

QSize OBSidebar::sizeHint() const
{
    return {kWidth, 580};
}

QSize OBSidebar::minimumSizeHint() const
{
    const qreal listHeight = steps_.size() * (kRowHeight + kConnector);
    return {kWidth, int(32 + 22 + listHeight + kListBottom)};
}

void OBSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), ob::panel());
    p.fillRect(QRectF(width() - 1, 0, 1, height()), Color::zeredLightGray());

    // Brand header: the mark and the name, 32 points from the top and 28 from the sides.
    PictureView::paintFitted(p, logo_, QRectF(28, 32, 22, 22), 0);
    p.setFont(ob::bold(15));
    p.setPen(Color::charcoal());
    p.drawText(QRectF(28 + 22 + 8, 32, width() - 58 - 28, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Zered"));

    qreal y = listTop();
    for (qsizetype i = 0; i < steps_.size(); ++i) {
        const SStep& step = steps_[i];
        const Indicator state = indicator(step.id);
        const QRectF circle(kRowInset, y + (kRowHeight - kCircle) / 2, kCircle, kCircle);
        switch (state) {
        case Indicator::Done:
            p.setPen(Qt::NoPen);
            p.setBrush(Color::charcoal());
            p.drawEllipse(circle);
            Symbols::drawCentered(p, QStringLiteral("checkmark"), circle.center(), 7, Qt::white,
                                  QFont::Bold);
            break;
        case Indicator::Current:
            p.setPen(Qt::NoPen);
            p.setBrush(Color::zeredPink());
            p.drawEllipse(circle);
            p.setFont(ob::system(8, QFont::Bold));
            p.setPen(Qt::white);
            p.drawText(circle, Qt::AlignCenter, QString::number(step.id));
            break;
        case Indicator::Upcoming:
            p.setPen(QPen(Color::zeredLightGray(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
            p.setFont(ob::system(8));
            p.setPen(Color::zeredGray());
            p.drawText(circle, Qt::AlignCenter, QString::number(step.id));
            break;
        }
        p.setFont(ob::sans(11, state == Indicator::Current ? QFont::DemiBold : QFont::Normal));
        p.setPen(state == Indicator::Upcoming ? Color::zeredGray() : Color::charcoal());
        const qreal textX = circle.right() + 10;
        p.drawText(QRectF(textX, y, width() - textX - kRowInset, kRowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, step.label);
        y += kRowHeight;
        if (i + 1 < steps_.size()) {
            const bool done = step.id < currentStep_;
            p.fillRect(QRectF(27, y, 1, kConnector),
                       done ? Color::withOpacity(Color::charcoal(), 0.2) : Color::zeredLightGray());
            y += kConnector;
        }
    }
}

} // namespace zered
