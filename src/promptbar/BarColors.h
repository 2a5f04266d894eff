#pragma once

#include "design/Color.h"

namespace zered {

// Colour constants shared by the prompt bar and its companion views.
namespace BarColors {
inline QColor ink()
{
    return Color::zeredInk();
}
inline QColor pink22()
{
    return Color::withOpacity(Color::zeredPink(), 0.22);
}
inline QColor pink()
{
    return Color::zeredPink();
}
inline QColor peach()
{
    return Color::zeredPeach();
}
inline QColor white()
{
    return Color::white(1.0);
}
inline QColor white85()
{
    return Color::white(0.85);
}
inline QColor white06()
{
    return Color::white(0.06);
}
inline QColor white18()
{
    return Color::white(0.18);
}
} // namespace BarColors

} // namespace zered
