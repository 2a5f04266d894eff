#pragma once

#include "design/Motion.h"
#include "mainwindow/ChatSidebarView.h"
#include "mainwindow/ChatTab.h"
#include "mainwindow/ChatViewPages.h"
#include "model/VaultDocument.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace zered {

class AccountSession;
class AlertConfirmer;
class ChatViewModel;
class GlassIconButton;
class LiquidGlassToggle;
class ModalLayer;
class PermissionAlertModifier;
class PermissionRequestService;
class PromptHistoryStore;
class Settings;
class Tween;
class UpdateService;
class VaultSavedToast;
class VaultService;
class ZeredStrings;

// What the main window hands to its pages and layers; the process-wide ones where left empty.
struct ChatViewServices
{
    PromptHistoryStore* history = nullptr;
    ZeredStrings* strings = nullptr;
    UpdateService* updates = nullptr;
    PermissionRequestService* permissions = nullptr;
    VaultService* vault = nullptr;
    Settings* settings = nullptr;
    AlertConfirmer* confirmer = nullptr;
    // The tabs and add-item views; absent: ChatViewPages::standard() on this window's services.
    std::optional<ChatViewPages> pages = {};
    // The first page is built by buildFirstPage() or at the first show, not with the window: a
    // window readied out of sight builds its frame in one turn and its page in the next.
    bool firstPageLater = false;
    // What the settings and the dashboard teach in place of Alt+Space; absent: what the running
    // shortcut manager says when the page is built.
    std::optional<QString> toggleCommand = {};
};

// The signed-in main window's content: the collapsible sidebar beside a main area that shows
// one of the three tabs or one of the two sidebar pages, under a floating top bar (sidebar
// toggle, tab switcher, sign-out), with the saved-to-Vault toast, the add-item layer and the
// access-request card over it. Window state that the tabs share lives in ChatViewModel; the
// view keeps only its tab and its page.
class ChatView : public QWidget
{
    Q_OBJECT
public:
    // The spring of the sidebar, the page switch and the Vault request.
    static constexpr Spring pageSpring{0.3, 0.8};
    // The default animation, for the toast's close button.
    static constexpr Spring defaultSpring = Motion::defaultSpring;

    ChatView(ChatViewModel& viewModel, AccountSession& authViewModel,
             ChatTab selectedTab = ChatTab::dashboard, SidebarPage sidebarPage = SidebarPage::none,
             ChatViewServices services = {}, QWidget* parent = nullptr);
    ~ChatView() override;

    // Builds the first page of a window made without it; nothing once there is one.
    void buildFirstPage();

    // The fonts of the window's first frame besides its page's: the top bar's tab titles.
    static QList<QFont> firstFrameFonts();

    ChatTab selectedTab() const { return selectedTab_; }
    SidebarPage sidebarPage() const { return sidebarPage_; }

    // The handlers, as the bar, the sidebar, the pages and the layers run them.
    void toggleSidebar();
    void selectTab(ChatTab tab);
    void navigate(SidebarPage page);
    void closePage();
    void requestVaultTab();
    void dismissAddItem();
    // `sheet` is the layer that asked; the window closes it only while it is still the one open.
    void handleVaultItemSave(const VaultDocument& document, const QPointer<QWidget>& sheet);
    void hideToast();
    QCoro::Task<void> performSignOut();

    // The pieces on screen (null while absent).
    QWidget* mainArea() const { return mainArea_; }
    ChatSidebarView* sidebar() const { return sidebar_; }
    QAbstractButton* sidebarToggle() const;
    LiquidGlassToggle* tabSwitcher() const { return switcher_; }
    QAbstractButton* signOutButton() const;
    QWidget* topBar() const { return topBar_; }
    QWidget* destinationView() const { return destination_; }
    VaultSavedToast* toast() const;
    QWidget* addItemLayer() const { return addItemLayer_; }
    PermissionAlertModifier* permissionCard() const { return permissionCard_; }
    // How far the sidebar is in: 0 gone, 1 fully in.
    double sidebarProgress() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    QString toastMessage() const;
    void setSelectedTab(ChatTab tab);
    void layoutPieces();
    void layoutMainArea();
    void followSidebarVisibility();
    void followToast();
    void followAddItem();
    void followUserId();
    void showDestination();
    void finishPageFade();
    // A page that leaves: deleted later, or only hidden when it is the kept Vault tab.
    void retire(QWidget* page);
    void forgetKeptVault();
    // What the pages teach in place of Alt+Space: empty while Alt+Space reaches the bar.
    QString barToggleCommand() const;
    QWidget* buildDestination();
    QWidget* buildTab(ChatTab tab);
    QWidget* signInPlaceholder(const QString& english, const QString& french);
    QWidget* buildAddItemLayer();
    QWidget* addItemPlaceholder();
    void updateTopBar();
    void keepCardOnTop();
    // The sheets a page has open over the main area.
    QList<ModalLayer*> pageSheets(const QWidget* page) const;

    ChatViewModel& viewModel_;
    AccountSession& authViewModel_;
    ChatTab selectedTab_;
    SidebarPage sidebarPage_;
    PromptHistoryStore& history_;
    ZeredStrings& L_;
    UpdateService& updates_;
    PermissionRequestService& permissions_;
    VaultService& vault_;
    Settings& settings_;
    AlertConfirmer& confirmer_;
    ChatViewPages pages_;
    std::optional<QString> toggleCommand_;

    QWidget* mainArea_;
    QPointer<ChatSidebarView> sidebar_;
    Tween* sidebarProgress_;
    QWidget* topBar_;
    GlassIconButton* sidebarToggle_;
    LiquidGlassToggle* switcher_;
    GlassIconButton* signOut_;
    QPointer<QWidget> destination_;
    QPointer<QWidget> leaving_;
    // The Vault tab of this user, kept out of sight between visits when the pages ask for it.
    QPointer<QWidget> keptVault_;
    QUuid keptVaultUser_;
    Tween* pageFade_;
    QPointer<VaultSavedToast> toast_;
    Tween* toastPresence_;
    QPointer<QWidget> addItemLayer_;
    std::optional<bool> addItemIsTemplate_;
    std::optional<QUuid> addItemUser_;
    PermissionAlertModifier* permissionCard_ = nullptr;
    bool restacking_ = false;
};

} // namespace zered
