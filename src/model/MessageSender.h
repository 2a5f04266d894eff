#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// Who wrote a chat message.
// Coded in JSON as its raw text, matched exactly (letter case included).
class MessageSender
{
public:
    enum Value : quint8 { User, Assistant };

    constexpr MessageSender(Value value = User) noexcept
        : value_(value)
    {}
    constexpr operator Value() const noexcept { return value_; }

    QString toRaw() const;
    static std::optional<MessageSender> fromRaw(QStringView raw);
    static QList<MessageSender> allCases();

private:
    Value value_;
};

inline size_t qHash(MessageSender v, size_t seed = 0) noexcept
{
    return ::qHash(int(MessageSender::Value(v)), seed);
}

} // namespace zered
