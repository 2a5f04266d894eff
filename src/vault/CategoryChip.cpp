#include "vault/CategoryChip.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Shadow.h"

namespace zered {

CategoryChip::CategoryChip(VaultCategory category, bool isSelected, const QColor& accentColor,
                           std::function<void()> action, QWidget* parent)
    : PillButton(parent)
    , category_(category)
    , accentColor_(accentColor)
{
    setText(category.displayName());
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
    isSelected_ = !isSelected;
    setSelected(isSelected);
}

void CategoryChip::setSelected(bool selected)
{
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    Accessibility::setChecked(this, selected);
    const QColor colour = Color::hex(category_.colorHex());
    Look look;
    look.emoji = category_.emoji();
    look.emojiSize = 13;
    look.font = Fonts::instrumentSans(13, selected ? QFont::Bold : QFont::Medium);
    look.textColor = selected ? Color::zeredTextPrimary() : Color::zeredTextSecondary();
    look.padding = QMargins(14, 8, 14, 8);
    look.spacing = 6;
    look.fill = selected ? colour : QColor(Qt::white);
    look.border = selected ? QColor(Qt::transparent) : Color::zeredLightGray();
    if (selected)
        look.shadow = Shadow{Color::withOpacity(colour, 0.3), 10, QPointF(0, 3)};
    setLook(look);
}

} // namespace zered
