#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// How much work the workflow puts into a chat reply; sent with each chat message as its raw text.
class ResponseMode
{
public:
    enum Value : quint8 { Normal, Quick, Deep };

    constexpr ResponseMode(Value value = Normal) noexcept
        : value_(value)
    {}
    constexpr operator Value() const noexcept { return value_; }

    QString toRaw() const;
    // Matched exactly, letter case included.
    static std::optional<ResponseMode> fromRaw(QStringView raw);
    static QList<ResponseMode> allCases();

private:
    Value value_;
};

inline size_t qHash(ResponseMode v, size_t seed = 0) noexcept
{
    return ::qHash(int(ResponseMode::Value(v)), seed);
}

} // namespace zered
