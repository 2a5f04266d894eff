#include "model/VaultCategory.h"

#include <array>

namespace zered {

namespace {
struct Row
{
    QStringView raw;
    QStringView displayName;
    QStringView iconName;
    QStringView emoji;
    QStringView colorHex;
};

constexpr std::array<Row, 12> kRows{{
    {u"uncategorized", u"Uncategorized", u"tray", u"\U0001F4E6", u"#8E8E93"},
    {u"note", u"Note", u"note.text", u"\U0001F4DD", u"#D4FF3A"},
    {u"insight", u"Insight", u"lightbulb.fill", u"\U0001F4A1", u"#F23FC9"},
    {u"document", u"Document", u"doc.richtext", u"\U0001F4C4", u"#D4FF3A"},
    {u"image", u"Image", u"photo", u"\U0001F5BC\uFE0F", u"#F23FC9"},
    {u"code", u"Code", u"chevron.left.forwardslash.chevron.right", u"\U0001F4BB", u"#FFB082"},
    {u"finance", u"Finance", u"banknote", u"\U0001F4B0", u"#D4FF3A"},
    {u"project", u"Project", u"folder", u"\U0001F680", u"#F23FC9"},
    {u"research", u"Research", u"magnifyingglass", u"\U0001F50D", u"#FFB082"},
    {u"personal", u"Personal", u"person.circle", u"\U0001F464", u"#F23FC9"},
    {u"reference", u"Reference", u"bookmark", u"\U0001F516", u"#FFB082"},
    {u"template", u"Template", u"wand.and.stars", u"\u2728", u"#D4FF3A"},
}};
} // namespace

QString VaultCategory::toRaw() const
{
    return kRows[value_].raw.toString();
}

std::optional<VaultCategory> VaultCategory::fromRaw(QStringView raw)
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].raw == raw)
            return VaultCategory(Value(i));
    }
    return std::nullopt;
}

QList<VaultCategory> VaultCategory::allCases()
{
    QList<VaultCategory> out;
    for (std::size_t i = 0; i < kRows.size(); ++i)
        out.append(VaultCategory(Value(i)));
    return out;
}

QString VaultCategory::displayName() const
{
    return kRows[value_].displayName.toString();
}

QString VaultCategory::iconName() const
{
    return kRows[value_].iconName.toString();
}

QString VaultCategory::emoji() const
{
    return kRows[value_].emoji.toString();
}

QString VaultCategory::colorHex() const
{
    return kRows[value_].colorHex.toString();
}

} // namespace zered
