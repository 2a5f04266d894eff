#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// State of a secure-data request.
// Coded in JSON as its raw text, matched exactly (letter case included).
class PermissionStatus
{
public:
    enum Value : quint8 { Pending, Granted, Denied };

    constexpr PermissionStatus(Value value = Pending) noexcept
        : value_(value)
    {}
    constexpr operator Value() const noexcept { return value_; }

    QString toRaw() const;
    static std::optional<PermissionStatus> fromRaw(QStringView raw);
    static QList<PermissionStatus> allCases();

private:
    Value value_;
};

inline size_t qHash(PermissionStatus v, size_t seed = 0) noexcept
{
    return ::qHash(int(PermissionStatus::Value(v)), seed);
}

} // namespace zered
