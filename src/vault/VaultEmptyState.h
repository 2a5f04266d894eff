#pragma once

#include "design/PillButton.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace zered {

class ZeredStrings;

// What the Vault tab shows when the user has no documents at all: a tray on a grey disc, a title,
// a line on what the Vault is for, and a button that adds to it. English or French by the
// language setting, following its changes.
class VaultEmptyState : public QWidget
{
    Q_OBJECT
public:
    explicit VaultEmptyState(std::function<void()> onAdd, ZeredStrings* strings = nullptr,
                             QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    PillButton* addButton() const { return add_; }
    // The white-on-dark "+ Add to Vault" capsule, here and on the tab's floating button.
    static PillButton::Look addButtonLook(qreal fontSize, int horizontalPadding);

private:
    void retranslate();

    ZeredStrings& strings_;
    QLabel* title_;
    QLabel* subtitle_;
    PillButton* add_;
};

} // namespace zered
