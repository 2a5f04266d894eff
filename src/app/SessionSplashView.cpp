#include "app/SessionSplashView.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Shadow.h"
#include "design/ZeredLogoView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {
const QColor& splashBlue()
{
    static const QColor c = Color::hex(QStringLiteral("#598CFF"));
    return c;
}

// The glow: a circle blurred by 80 points, up and to the left of the centre. A blur radius is
// the Gaussian's deviation; a painted shadow's radius spans three of them.
constexpr qreal kGlowRadius = 3 * 80;
constexpr qreal kLogoGlowRadius = 20;

QPainterPath glowAround(QPointF centre)
{
    QPainterPath glow;
    glow.addEllipse(QRectF(centre + QPointF(-100 - 150, -120 - 150), QSizeF(300, 300)));
    return glow;
}

// Known before the first paint, so the workers tint the glows as well as blurring them.
Shadow glow()
{
    return {Color::withOpacity(splashBlue(), 0.18), kGlowRadius, {}};
}

Shadow logoGlow()
{
    return {Color::withOpacity(splashBlue(), 0.4), kLogoGlowRadius, {}};
}
} // namespace

SessionSplashView::SessionSplashView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sessionSplash"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The glows' blurs are the largest part of the window's first frame: they are made on workers
    // while the launch goes on.
    Glass::prepareShadow(glowAround(QPointF()), glow());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    logo_ = new ZeredLogoView(80, 16, this);
    Glass::prepareShadow(
        Glass::roundedRect(QRectF(QPointF(), logo_->sizeHint()), logo_->cornerRadius()),
        logoGlow());
    column->addWidget(logo_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* caption = new QLabel(QStringLiteral("ZERED"), this);
    QFont font = Fonts::instrumentSans(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    font.setCapitalization(QFont::AllUppercase);
    caption->setFont(font);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, splashBlue());
    caption->setPalette(palette);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

SessionSplashView::~SessionSplashView()
{
    Glass::releaseShadow(glowAround(QPointF()), kGlowRadius);
    Glass::releaseShadow(Glass::roundedRect(QRectF(logo_->geometry()), logo_->cornerRadius()),
                         kLogoGlowRadius);
}

void SessionSplashView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QLinearGradient night(area.topLeft(), area.bottomRight());
    night.setColorAt(0, Color::hex(QStringLiteral("#12121E")));
    night.setColorAt(1, Color::hex(QStringLiteral("#1E1E32")));
    p.fillRect(area, night);

    Glass::paintShadow(p, glowAround(area.center()), glow());

    const QRectF logo(logo_->geometry());
    Glass::paintShadow(p, Glass::roundedRect(logo, logo_->cornerRadius()), logoGlow());
}

} // namespace zered
