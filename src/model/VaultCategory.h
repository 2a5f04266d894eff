#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// The twelve categories of a Vault item. The raw value is what the backend's `category` column
// and JSON hold; templates are items of category Template. The model has no GUI, so the colour is
// "#RRGGBB" text (turn it into a colour with design/Color) and the icon is a symbol name for
// design/Symbols.
class VaultCategory
{
public:
    enum Value : quint8 {
        Uncategorized,
        Note,
        Insight,
        Document,
        Image,
        Code,
        Finance,
        Project,
        Research,
        Personal,
        Reference,
        Template,
    };

    constexpr VaultCategory(Value value = Uncategorized) noexcept
        : value_(value)
    {}
    constexpr operator Value() const noexcept { return value_; }

    QString toRaw() const;
    // Exact, case-sensitive, untrimmed match of a raw value.
    static std::optional<VaultCategory> fromRaw(QStringView raw);
    // In declaration order: Uncategorized first, Template last.
    static QList<VaultCategory> allCases();

    QString displayName() const; // English in every language
    QString iconName() const;
    QString emoji() const;
    QString colorHex() const;

private:
    Value value_;
};

inline size_t qHash(VaultCategory v, size_t seed = 0) noexcept
{
    return ::qHash(int(VaultCategory::Value(v)), seed);
}

} // namespace zered
