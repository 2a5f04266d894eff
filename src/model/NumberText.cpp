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

std::optional<double> readDecimal(QStringView text)
{
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    std::array<char, 65> ascii{};
    qsizetype n = 0;
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        ascii[n++] = char(c.unicode());
    }
    const char* begin = ascii.data();
    const char* end = begin + n;
    if (*begin == '+')
        ++begin;
    // from_chars also takes "inf" and "nan"; a decimal literal starts with a digit or a point.
    const char* body = (begin < end && *begin == '-') ? begin + 1 : begin;
    if (body == end || !((*body >= '0' && *body <= '9') || *body == '.'))
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString wholeOrOneDecimal(double value)
{
    return fixedNumber(value, value - std::trunc(value) == 0 ? 0 : 1);
}

} // namespace zered
