#include "vault/FolderFilterPill.h"

#include "design/Accessibility.h"
#include "design/ButtonText.h"
#include "design/Color.h"
#include "design/Fonts.h"

namespace zered {

FolderFilterPill::FolderFilterPill(const QString& label, const QString& icon, bool isSelected,
                                   std::function<void()> action, const QColor& accentColor,
                                   QWidget* parent)
    : PillButton(parent)
    , icon_(icon)
    , isSelected_(isSelected)
    , accent_(accentColor)
{
    setText(ButtonText::escaped(label));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    applyLook();
}

void FolderFilterPill::setSelected(bool selected)
{
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    applyLook();
}

void FolderFilterPill::setLabel(const QString& label)
{
    setText(ButtonText::escaped(label));
    applyLook();
}

void FolderFilterPill::applyLook()
{
    const QColor ink = isSelected_ ? accent_ : Color::zeredTextSecondary();
    Look look;
    look.symbol = icon_;
    look.symbolSize = 11;
    look.symbolColor = ink;
    look.font = Fonts::instrumentSans(12, isSelected_ ? QFont::Bold : QFont::Medium);
    look.textColor = ink;
    look.padding = QMargins(12, 7, 12, 7);
    look.spacing = 6;
    look.cornerRadius = 16;
    look.fill = isSelected_ ? Color::withOpacity(accent_, 0.08) : QColor(Qt::white);
    look.border = isSelected_ ? Color::withOpacity(accent_, 0.4) : Color::zeredLightGray();
    look.borderWidth = 1;
    setLook(look);
    Accessibility::setSelected(this, isSelected_);
}

} // namespace zered
