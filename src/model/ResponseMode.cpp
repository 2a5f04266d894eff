#include "model/ResponseMode.h"

#include <array>

namespace zered {

namespace {
constexpr std::array<QStringView, 3> kRaw{
    u"normal",
    u"quick",
    u"deep",
};
} // namespace

QString ResponseMode::toRaw() const
{
    return kRaw[value_].toString();
}

std::optional<ResponseMode> ResponseMode::fromRaw(QStringView raw)
{
    for (std::size_t i = 0; i < kRaw.size(); ++i) {
        if (kRaw[i] == raw)
            return ResponseMode(Value(i));
    }
    return std::nullopt;
}

QList<ResponseMode> ResponseMode::allCases()
{
    return {Normal, Quick, Deep};
}

} // namespace zered
