#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// The stage the prompt workflow reports while it works on a reply; holders keep an
// optional phase, absent while none is reported.
// Coded in JSON as its raw text, matched exactly (letter case included).
class ThinkingPhase
{
public:
    enum Value : quint8 { ContextAgent, PromptAgent, Llm };

    constexpr ThinkingPhase(Value value = ContextAgent) noexcept
        : value_(value)
    {}
    constexpr operator Value() const noexcept { return value_; }

    QString toRaw() const;
    static std::optional<ThinkingPhase> fromRaw(QStringView raw);
    static QList<ThinkingPhase> allCases();

private:
    Value value_;
};

inline size_t qHash(ThinkingPhase v, size_t seed = 0) noexcept
{
    return ::qHash(int(ThinkingPhase::Value(v)), seed);
}

} // namespace zered
