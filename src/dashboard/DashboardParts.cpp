#include "dashboard/DashboardParts.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/RoundedBox.h"
#include "design/ZeredStrings.h"

#include <QPainter>

namespace zered::DashboardParts {

namespace {
class Dot : public QWidget
{
public:
    Dot(const QColor& color, int diameter, QWidget* parent)
        : QWidget(parent)
        , color_(color)
    {
        setFixedSize(diameter, diameter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};
} // namespace

void makeBadge(PillButton* pill)
{
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill->setFocusPolicy(Qt::NoFocus);
    pill->unsetCursor();
    Accessibility::setStaticText(pill);
}

QWidget* dot(const QColor& color, int diameter, QWidget* parent)
{
    return new Dot(color, diameter, parent);
}

QLabel* wandCircle(qreal diameter, qreal symbolSize, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap{QSize(int(diameter), int(diameter)) * dpr};
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(iconCircle());
    p.drawEllipse(QRectF(0, 0, diameter, diameter));
    const QPixmap glyph = Symbols::glyph(QStringLiteral("wand.and.stars"), Qt::black, symbolSize,
                                         Symbols::Weight::regular, dpr);
    const QSizeF size = QSizeF(glyph.size()) / dpr;
    p.drawPixmap(QPointF((diameter - size.width()) / 2, (diameter - size.height()) / 2), glyph);
    p.end();
    icon->setPixmap(pixmap);
    icon->setFixedSize(int(diameter), int(diameter));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

PillButton::Look capsuleLook(const QString& symbol, const QFont& font, const QColor& foreground,
                             const QColor& fill, QMargins padding, int spacing)
{
    PillButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 12;
    look.symbolColor = foreground;
    look.symbolWeight = Symbols::Weight::semibold;
    look.font = font;
    look.textColor = foreground;
    look.padding = padding;
    look.spacing = spacing;
    look.fill = fill;
    return look;
}

void repaintShadow(QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (qobject_cast<ShadowCanvas*>(w)) {
            w->update();
            return;
        }
    }
}

QString withLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

QString text(const ZeredStrings& strings, const QString& english, const QString& french)
{
    return strings.isFrench() ? french : english;
}

} // namespace zered::DashboardParts
