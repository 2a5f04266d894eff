#include "dashboard/DashboardParts.h"

#include "design/Fonts.h"
#include "design/RoundedBox.h"
#include "design/ZeredStrings.h"

namespace zered::DashboardParts {

QFont displayBold(qreal size)
{
    return Fonts::named(QStringLiteral("HelveticaNowDisplay-Bold"), size);
}

QFont displayBlack(qreal size)
{
    return Fonts::named(QStringLiteral("HelveticaNowDisplay-Black"), size);
}

QFont tracked(QFont font, qreal spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel* symbol(const QString& name, const QColor& color, qreal pointSize, Symbols::Weight weight,
               QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(Symbols::glyph(name, color, pointSize, weight, parent ? parent->devicePixelRatioF() : 1.0));
    l->setFixedSize(Symbols::boxSize(pointSize), Symbols::boxSize(pointSize));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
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

void repaintShadow(QWidget* piece)
{
    for (QWidget* w = piece ? piece->parentWidget() : nullptr; w; w = w->parentWidget()) {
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
