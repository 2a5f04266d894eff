#pragma once

#include <QWidget>
#include <functional>

namespace zered {

class ChatViewModel;
class SidebarNavigationLink;
class ZeredStrings;

// The pages that take the place of the main window's tabs.
enum class SidebarPage { none, account, settings };

// The main window's collapsible left column: the logo and wordmark at the top, and at the
// bottom Account and Settings (which open the main window's pages) and Help (the site's FAQ in
// the browser). 200 points wide, on "#F8F8FA" with a hairline along its trailing edge.
class ChatSidebarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 200;

    // Without `onNavigate` the Account and Settings entries do nothing.
    ChatSidebarView(ChatViewModel& viewModel, SidebarPage activePage,
                    std::function<void(SidebarPage)> onNavigate, ZeredStrings& L,
                    QWidget* parent = nullptr);

    SidebarPage activePage() const { return activePage_; }
    // The main window passes its page again after each change.
    void setActivePage(SidebarPage page);

    SidebarNavigationLink* accountLink() const { return account_; }
    SidebarNavigationLink* settingsLink() const { return settings_; }
    SidebarNavigationLink* helpLink() const { return help_; }

    // The site's FAQ page in the browser; nothing when no address can be formed.
    static void openHelpPage();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void retranslate();

    ChatViewModel& viewModel_;
    SidebarPage activePage_;
    std::function<void(SidebarPage)> onNavigate_;
    ZeredStrings& L_;
    SidebarNavigationLink* account_;
    SidebarNavigationLink* settings_;
    SidebarNavigationLink* help_;
};

} // namespace zered
