#include "vault/TagChip.h"

#include "design/Accessibility.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"

#include <QHBoxLayout>

#include <algorithm>

namespace zered {

namespace {

// A chip that may be made narrower than its words, down to the width it is allowed (a row
// narrower than a long tag): the tag is then shortened, and its remove button stays in sight.
class TagChipBox : public RoundedBox
{
public:
    QSize minimumSizeHint() const override
    {
        QSize size = sizeHint();
        size.setWidth(std::min(size.width(), maximumWidth()));
        return size;
    }
};

} // namespace

QWidget* makeTagChip(const QString& tag, const TagChipLook& look, std::function<void()> onRemove,
                     const QString& removeName)
{
    auto* chip = new TagChipBox;
    chip->setCornerRadius(-1);
    chip->setFill(look.fill);
    chip->setAccessibleName(QStringLiteral("#") + tag);
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 5, 10, 5);
    line->setSpacing(4);
    auto* text = new ElidedLabel(QStringLiteral("#") + tag, Qt::ElideRight, chip);
    text->setFont(look.font);
    Labels::setTextColor(text, look.textColor);
    // The chip's name says it.
    Accessibility::setUnread(text, true);
    line->addWidget(text);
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
