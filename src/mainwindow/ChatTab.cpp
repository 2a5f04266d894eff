#include "mainwindow/ChatTab.h"

namespace zered::ChatTabs {

const QList<ChatTab>& allCases()
{
    static const QList<ChatTab> tabs{ChatTab::dashboard, ChatTab::vault, ChatTab::templates};
    return tabs;
}

QString toRaw(ChatTab tab)
{
    switch (tab) {
    case ChatTab::dashboard:
        return QStringLiteral("dashboard");
    case ChatTab::vault:
        return QStringLiteral("vault");
    case ChatTab::templates:
        break;
    }
    return QStringLiteral("templates");
}

std::optional<ChatTab> fromRaw(QStringView raw)
{
    for (ChatTab tab : allCases()) {
        if (raw == toRaw(tab))
            return tab;
    }
    return std::nullopt;
}

QString title(ChatTab tab, bool french)
{
    switch (tab) {
    case ChatTab::dashboard:
        return french ? QStringLiteral("Tableau de bord") : QStringLiteral("Dashboard");
    case ChatTab::vault:
        return QStringLiteral("Vault");
    case ChatTab::templates:
        break;
    }
    return QStringLiteral("Templates");
}

} // namespace zered::ChatTabs
