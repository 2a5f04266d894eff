#include "model/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace zered {

QString fixedNumber(double value, int decimals)
{
    std::array<char, 400> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return QString::number(value);
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

QString wholeOrOneDecimal(double value)
{
    return fixedNumber(value, value - std::trunc(value) == 0 ? 0 : 1);
}

} // namespace zered
