#include "vault/DeleteMenu.h"

#include "design/Color.h"
#include "design/Symbols.h"

#include <QMenu>

namespace zered {

void popUpDeleteMenu(QWidget* owner, const QPoint& globalPos, const QString& label,
                     std::function<void()> chosen)
{
    auto* menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(
        Symbols::icon(QStringLiteral("trash"), Color::zeredTextPrimary(), 14), label);
    QObject::connect(remove, &QAction::triggered, owner, std::move(chosen));
    menu->popup(globalPos);
}

} // namespace zered
