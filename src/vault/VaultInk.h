#pragma once

#include "design/Color.h"

namespace zered::VaultInk {

// The literal colours the Vault's views share beside the palette.
inline const QColor& title()
{
    static const QColor c = Color::hex(QStringLiteral("#1C1C1E"));
    return c;
}
inline const QColor& faint()
{
    static const QColor c = Color::hex(QStringLiteral("#A1A1A6"));
    return c;
}
inline const QColor& lightFill()
{
    static const QColor c = Color::hex(QStringLiteral("#F2F2F7"));
    return c;
}

} // namespace zered::VaultInk
