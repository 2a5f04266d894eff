#pragma once

#include "design/PillButton.h"
#include "model/VaultCategory.h"

#include <QColor>
#include <functional>

namespace zered {

// One category of the add-to-Vault sheet's category row: its emoji and English label on a
// capsule filled with the category's colour when selected, white with a light border otherwise.
class CategoryChip : public PillButton
{
    Q_OBJECT
public:
    CategoryChip(VaultCategory category, bool isSelected, const QColor& accentColor,
                 std::function<void()> action, QWidget* parent = nullptr);

    VaultCategory category() const { return category_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);

private:
    VaultCategory category_;
    bool isSelected_ = false;
    QColor accentColor_; // handed over by the sheet; the chip's look does not use it
};

} // namespace zered
