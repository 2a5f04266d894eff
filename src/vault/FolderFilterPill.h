#pragma once

#include "design/PillButton.h"

#include <QColor>
#include <functional>

namespace zered {

// One filter of the Vault tab's folder row: a symbol and a label on a rounded pill, tinted with
// the accent colour while selected. A click runs the action; the caller decides what is selected.
class FolderFilterPill : public PillButton
{
    Q_OBJECT
public:
    FolderFilterPill(const QString& label, const QString& icon, bool isSelected,
                     std::function<void()> action, const QColor& accentColor,
                     QWidget* parent = nullptr);

    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    void setLabel(const QString& label);

private:
    void applyLook();

    QString icon_;
    bool isSelected_;
    QColor accent_;
};

} // namespace zered
