#include "vault/FolderPill.h"

#include "design/ButtonAccessible.h"
#include "design/ButtonText.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Shadow.h"

#include <QHashFunctions>

namespace zered {

QColor FolderPill::folderColor(const QString& name)
{
    const QColor colours[] = {Color::zeredAccent(), Color::zeredAccentPink(), Color::zeredPeach(),
                              Color::zeredLavender()};
    // A fixed seed: the same name gives the same colour every time it is asked.
    const quint64 hash = quint64(qHash(name, 0));
    return colours[hash % 4];
}

FolderPill::FolderPill(const QString& name, bool isSelected, std::function<void()> action,
                       QWidget* parent)
    : PillButton(parent)
{
    setText(ButtonText::escaped(name));
    // Read as the current one of a set, where the row's scroll leaves it.
    ButtonAccessible::setSelectable(this, [this] { return isSelected_; });
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
    isSelected_ = !isSelected;
    setSelected(isSelected);
}

void FolderPill::setSelected(bool selected)
{
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    ButtonAccessible::selectionChanged(this);
    const QColor colour = folderColor(ButtonText::shown(text()));
    Look look;
    look.symbol = QStringLiteral("folder.fill");
    look.symbolSize = 11;
    look.symbolColor = selected ? Color::zeredTextPrimary() : colour;
    look.font = Fonts::instrumentSans(12, selected ? QFont::Bold : QFont::Medium);
    look.textColor = selected ? Color::zeredTextPrimary() : Color::zeredTextSecondary();
    look.padding = QMargins(12, 7, 12, 7);
    look.spacing = 6;
    look.cornerRadius = 16;
    look.fill = selected ? colour : QColor(Qt::white);
    look.border = selected ? QColor(Qt::transparent) : Color::withOpacity(colour, 0.45);
    if (selected)
        look.shadow = Shadow{Color::withOpacity(colour, 0.4), 8, QPointF(0, 2)};
    setLook(look);
}

} // namespace zered
