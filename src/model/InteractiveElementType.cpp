#include "model/InteractiveElementType.h"

#include <array>

namespace zered {

namespace {
constexpr std::array<QStringView, 5> kRaw{
    u"toggle", u"slider", u"single_choice", u"multi_choice", u"text",
};
} // namespace

QString InteractiveElementType::toRaw() const
{
    return kRaw[value_].toString();
}

std::optional<InteractiveElementType> InteractiveElementType::fromRaw(QStringView raw)
{
    for (std::size_t i = 0; i < kRaw.size(); ++i) {
        if (kRaw[i] == raw)
            return InteractiveElementType(Value(i));
    }
    return std::nullopt;
}

QList<InteractiveElementType> InteractiveElementType::allCases()
{
    return {Toggle, Slider, SingleChoice, MultiChoice, Text};
}

} // namespace zered
