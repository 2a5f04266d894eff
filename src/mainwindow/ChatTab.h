#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// The three tabs of the main window, in the switcher's order.
enum class ChatTab { dashboard, vault, templates };

namespace ChatTabs {
const QList<ChatTab>& allCases();
QString toRaw(ChatTab tab);
// Exact raw values only ("dashboard", "vault", "templates").
std::optional<ChatTab> fromRaw(QStringView raw);
// "Tableau de bord" for the dashboard in French; "Vault" and "Templates" in both languages.
QString title(ChatTab tab, bool french);
} // namespace ChatTabs

} // namespace zered
