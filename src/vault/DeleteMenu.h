#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

namespace zered {

// A context menu of one destructive item ("Delete", "Delete folder"), opened at `globalPos`
// without a loop of its own: the call returns at once and the menu goes when it closes. It
// belongs to `owner`, which must outlive any rebuild of what the menu was opened on (a row of
// pills, the cards), and `chosen` runs only while the owner is there. What `chosen` acts on is
// what it captured when the menu opened: an id, looked up again when the item is picked.
void popUpDeleteMenu(QWidget* owner, const QPoint& globalPos, const QString& label,
                     std::function<void()> chosen);

} // namespace zered
