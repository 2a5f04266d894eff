#include "model/MessageSender.h"

#include <array>

namespace zered {

namespace {
constexpr std::array<QStringView, 2> kRaw{
    u"user",
    u"assistant",
};
} // namespace

QString MessageSender::toRaw() const
{
    return kRaw[value_].toString();
}

std::optional<MessageSender> MessageSender::fromRaw(QStringView raw)
{
    for (std::size_t i = 0; i < kRaw.size(); ++i) {
        if (kRaw[i] == raw)
            return MessageSender(Value(i));
    }
    return std::nullopt;
}

QList<MessageSender> MessageSender::allCases()
{
    return {User, Assistant};
}

} // namespace zered
