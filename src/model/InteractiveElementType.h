#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// Kind of a question-form field; the answer lives in the matching map of
// InteractiveResponse.
// Coded in JSON as its raw text, matched exactly (letter case included).
class InteractiveElementType
{
public:
    enum Value : quint8 { Toggle, Slider, SingleChoice, MultiChoice, Text };

    constexpr InteractiveElementType(Value value = Toggle) noexcept
        : value_(value)
    {}
    constexpr operator Value() const noexcept { return value_; }

    QString toRaw() const;
    static std::optional<InteractiveElementType> fromRaw(QStringView raw);
    static QList<InteractiveElementType> allCases();

private:
    Value value_;
};

inline size_t qHash(InteractiveElementType v, size_t seed = 0) noexcept
{
    return ::qHash(int(InteractiveElementType::Value(v)), seed);
}

} // namespace zered
