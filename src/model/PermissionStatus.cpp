#include "model/PermissionStatus.h"

#include <array>

namespace zered {

namespace {
constexpr std::array<QStringView, 3> kRaw{
    u"pending",
    u"granted",
    u"denied",
};
} // namespace

QString PermissionStatus::toRaw() const
{
    return kRaw[value_].toString();
}

std::optional<PermissionStatus> PermissionStatus::fromRaw(QStringView raw)
{
    for (std::size_t i = 0; i < kRaw.size(); ++i) {
        if (kRaw[i] == raw)
            return PermissionStatus(Value(i));
    }
    return std::nullopt;
}

QList<PermissionStatus> PermissionStatus::allCases()
{
    return {Pending, Granted, Denied};
}

} // namespace zered
