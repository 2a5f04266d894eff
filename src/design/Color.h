#pragma once

#include <QColor>
#include <QGradientStops>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

namespace zered {

// Colours are written as hexadecimal text ("#D4FF3A"); the palette entries are converted once.
struct Color
{
    // "#RGB", "#RRGGBB" or "#AARRGGBB"; any other length gives red 1, green 1, blue 0 at alpha 1
    // (out of 255): practically invisible. Never fails.
    static QColor hex(const QString& text);
    // The platform's white at an opacity (the cards' private constants).
    static QColor white(qreal opacity);
    static QColor withOpacity(QColor color, qreal opacity);
    // The colour a fraction t of the way from `from` to `to` (t clamped to 0…1), alpha included;
    // an invalid colour counts as transparent.
    static QColor mix(const QColor& from, const QColor& to, qreal t);

    static const QColor& zeredGreen();
    static const QColor& zeredLavender();
    static const QColor& zeredPink();
    static const QColor& zeredPeach();
    static const QColor& zeredLime();
    static const QColor& zeredBackground();
    static const QColor& zeredLightGray();
    static const QColor& zeredInk();
    static const QColor& zeredBlack();
    static const QColor& zeredTextPrimary();
    static const QColor& zeredTextSecondary();
    static const QColor& zeredGray();
    static const QColor& zeredSmoke();
    static const QColor& zeredAccent();
    static const QColor& zeredAccentPink();
    static const QColor& zeredPinkAlias();
    static const QColor& zeredPeachAlias();
    static const QColor& zeredLimeAlias();
    // Near-black for text and dark surfaces.
    static const QColor& charcoal(); // "#1C1C1E"
    // The light fill of cards and side panels.
    static const QColor& paleGray(); // "#F8F8FA"

    // The platform's own colours in its light appearance (the views of the main window).
    static const QColor& systemGray();  // "#8E8E93"
    static const QColor& systemGreen(); // "#34C759"
    static const QColor& systemBlue();  // "#007AFF"
    static const QColor& systemRed();   // "#FF3B30"
    static const QColor& systemGray6(); // "#F2F2F7": tracks and light fills
    static const QColor& separator();   // black at 0.1
};

// A gradient described independently of any rectangle; toGradient() places it on one.
struct LinearGradient
{
    enum class Direction { LeadingToTrailing, TopLeadingToBottomTrailing, TopToBottom };

    QGradientStops stops;
    Direction direction = Direction::LeadingToTrailing;

    QLinearGradient toGradient(const QRectF& rect) const;

    static const LinearGradient& zeredBrand();
    static const LinearGradient& zeredBrandDiagonal();
    static const LinearGradient& zeredNight();
};

} // namespace zered
