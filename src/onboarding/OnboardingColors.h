#pragma once

#include "design/Color.h"

namespace zered::ob {

// The sidebar's panel behind the step list; no other screen uses it.
inline const QColor& panel()
{
    static const QColor c = Color::hex(QStringLiteral("#FAFAFA"));
    return c;
}

} // namespace zered::ob
