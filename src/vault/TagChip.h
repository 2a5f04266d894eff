#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QWidget;

namespace zered {

// A tag shown as "#tag" on a capsule, with a small remove button named `removeName` when
// `onRemove` is given: the sheet's tags and the detail view's tags differ only in fonts, shades
// and the language of that name.
struct TagChipLook
{
    QFont font;
    QColor textColor;
    QColor fill;
    QColor removeColor;
};

QWidget* makeTagChip(const QString& tag, const TagChipLook& look, std::function<void()> onRemove,
                     const QString& removeName);

} // namespace zered
