#include "design/Color.h"

#include "model/UnicodeText.h"

#include <algorithm>
#include <limits>

namespace zered {

namespace {

bool isAlphanumeric(QChar c)
{
    return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing ||
           c.category() == QChar::Mark_SpacingCombining || c.category() == QChar::Mark_Enclosing;
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads an unsigned hexadecimal number as far as the digits go (optional 0x prefix); saturates
// on overflow and gives 0 when nothing can be read.
quint64 scanHex(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i + 2 < text.size() && text.at(i) == QLatin1Char('0') &&
        (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X')) &&
        hexDigit(text.at(i + 2)) >= 0)
        i += 2;
    quint64 value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int d = hexDigit(text.at(i));
        if (d < 0)
            break;
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            overflow = true;
        value = (value << 4) | quint64(d);
    }
    return overflow ? std::numeric_limits<quint64>::max() : value;
}

} // namespace

QColor Color::hex(const QString& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && !isAlphanumeric(text.at(begin)))
        ++begin;
    while (end > begin && !isAlphanumeric(text.at(end - 1)))
        --end;
    const QString trimmed = text.mid(begin, end - begin);

    const quint64 v = scanHex(trimmed);
    quint64 a = 1, r = 1, g = 1, b = 0;
    switch (unicode::characterCount(trimmed)) {
    case 3:
        a = 255;
        r = (v >> 8) * 17;
        g = ((v >> 4) & 0xF) * 17;
        b = (v & 0xF) * 17;
        break;
    case 6:
        a = 255;
        r = v >> 16;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    case 8:
        a = v >> 24;
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    default:
        break;
    }
    // Components past 255 (possible only with leading garbage the scan accepted) are clamped by
    // the colour type, as the platform's colour would clamp them on display.
    auto unit = [](quint64 c) { return qBound(0.0, double(c) / 255.0, 1.0); };
    return QColor::fromRgbF(float(unit(r)), float(unit(g)), float(unit(b)), float(unit(a)));
}

QColor Color::white(qreal opacity)
{
    return withOpacity(Qt::white, opacity);
}

QColor Color::withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor Color::mix(const QColor& from, const QColor& to, qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    const QColor a = from.isValid() ? from.toRgb() : QColor(Qt::transparent);
    const QColor b = to.isValid() ? to.toRgb() : QColor(Qt::transparent);
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

#define ZERED_HEX_COLOR(name, literal)                                                             \
    const QColor& Color::name()                                                                    \
    {                                                                                              \
        static const QColor c = hex(QStringLiteral(literal));                                      \
        return c;                                                                                  \
    }

ZERED_HEX_COLOR(zeredGreen, "#A8F26B")
ZERED_HEX_COLOR(zeredLavender, "#C9CCEF")
ZERED_HEX_COLOR(zeredPink, "#F23FC9")
ZERED_HEX_COLOR(zeredPeach, "#FFB082")
ZERED_HEX_COLOR(zeredLime, "#D6FF6B")
ZERED_HEX_COLOR(zeredBackground, "#F5F2EC")
ZERED_HEX_COLOR(zeredLightGray, "#E5E5EA")
ZERED_HEX_COLOR(zeredInk, "#0A0A0F")
ZERED_HEX_COLOR(zeredTextSecondary, "#6E6E73")
ZERED_HEX_COLOR(zeredGray, "#A1A1A6")
ZERED_HEX_COLOR(zeredAccent, "#D4FF3A")
ZERED_HEX_COLOR(zeredAccentPink, "#F23FC9")
ZERED_HEX_COLOR(systemGray, "#8E8E93")
ZERED_HEX_COLOR(systemGreen, "#34C759")
ZERED_HEX_COLOR(systemBlue, "#007AFF")
ZERED_HEX_COLOR(systemRed, "#FF3B30")
ZERED_HEX_COLOR(systemGray6, "#F2F2F7")
ZERED_HEX_COLOR(charcoal, "#1C1C1E")
ZERED_HEX_COLOR(paleGray, "#F8F8FA")
#undef ZERED_HEX_COLOR

const QColor& Color::separator()
{
    static const QColor c = withOpacity(QColor(Qt::black), 0.1);
    return c;
}

const QColor& Color::zeredBlack()
{
    static const QColor c(Qt::black);
    return c;
}

const QColor& Color::zeredTextPrimary()
{
    static const QColor c(Qt::black);
    return c;
}

const QColor& Color::zeredSmoke()
{
    static const QColor c = withOpacity(hex(QStringLiteral("#1C1C24")), 0.42);
    return c;
}

const QColor& Color::zeredPinkAlias()
{
    static const QColor c = zeredPink();
    return c;
}

const QColor& Color::zeredPeachAlias()
{
    static const QColor c = zeredPeach();
    return c;
}

const QColor& Color::zeredLimeAlias()
{
    static const QColor c = zeredLime();
    return c;
}

QLinearGradient LinearGradient::toGradient(const QRectF& rect) const
{
    QLinearGradient g;
    switch (direction) {
    case Direction::LeadingToTrailing:
        g = QLinearGradient(rect.left(), rect.center().y(), rect.right(), rect.center().y());
        break;
    case Direction::TopLeadingToBottomTrailing:
        g = QLinearGradient(rect.topLeft(), rect.bottomRight());
        break;
    case Direction::TopToBottom:
        g = QLinearGradient(rect.center().x(), rect.top(), rect.center().x(), rect.bottom());
        break;
    }
    g.setStops(stops);
    return g;
}

namespace {
QGradientStops brandStops()
{
    return {{0.0, Color::zeredGreen()},
            {0.25, Color::zeredLavender()},
            {0.55, Color::zeredPink()},
            {0.8, Color::zeredPeach()},
            {1.0, Color::zeredLime()}};
}
} // namespace

const LinearGradient& LinearGradient::zeredBrand()
{
    static const LinearGradient g{brandStops(), Direction::LeadingToTrailing};
    return g;
}

const LinearGradient& LinearGradient::zeredBrandDiagonal()
{
    static const LinearGradient g{brandStops(), Direction::TopLeadingToBottomTrailing};
    return g;
}

const LinearGradient& LinearGradient::zeredNight()
{
    static const LinearGradient g{{{0.0, Color::hex(QStringLiteral("#0F0A1E"))},
                                   {1.0, Color::hex(QStringLiteral("#1A1040"))}},
                                  Direction::TopLeadingToBottomTrailing};
    return g;
}

} // namespace zered
