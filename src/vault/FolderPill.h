#pragma once

#include "design/PillButton.h"

#include <QColor>
#include <functional>

namespace zered {

// One folder (or "None") of the add-to-Vault sheet's folder row, coloured after its name.
class FolderPill : public PillButton
{
    Q_OBJECT
public:
    FolderPill(const QString& name, bool isSelected, std::function<void()> action,
               QWidget* parent = nullptr);

    // One of the four accent colours, picked by a 64-bit hash of the name: equal names always
    // get the same colour while the program runs.
    static QColor folderColor(const QString& name);

    QString name() const { return text(); }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);

private:
    bool isSelected_ = false;
};

} // namespace zered
