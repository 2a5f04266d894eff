#pragma once

#include <QString>

namespace zered {

// A stretch of a line's text with its inline style. Bold and italic never combine.
struct StyledRun
{
    enum class Style { Plain, Bold, Italic };

    QString text;
    Style style = Style::Plain;

    bool operator==(const StyledRun&) const = default;
};

} // namespace zered
