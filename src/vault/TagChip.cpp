#include "vault/TagChip.h"

#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"

#include <QHBoxLayout>

namespace zered {

QWidget* makeTagChip(const QString& tag, const TagChipLook& look, std::function<void()> onRemove,
                     const QString& removeName)
{
    auto* chip = new RoundedBox;
    chip->setCornerRadius(-1);
    chip->setFill(look.fill);
    chip->setAccessibleName(QStringLiteral("#") + tag);
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 5, 10, 5);
    line->setSpacing(4);
    line->addWidget(Labels::text(QStringLiteral("#") + tag, look.font, look.textColor, chip));
    if (onRemove) {
        auto* remove = new PillButton(chip);
        PillButton::Look button;
        button.symbol = QStringLiteral("xmark");
        button.symbolSize = 9;
        button.symbolWeight = Symbols::Weight::bold;
        button.symbolColor = look.removeColor;
        button.padding = QMargins();
        button.fill = Qt::transparent;
        remove->setLook(button);
        remove->setAccessibleName(removeName);
        QObject::connect(remove, &QAbstractButton::clicked, chip, [onRemove] { onRemove(); });
        line->addWidget(remove);
    }
    return chip;
}

} // namespace zered
