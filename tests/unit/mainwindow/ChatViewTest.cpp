#include "MainWindowFakes.h"

#include "../../support/DocumentPanelEdits.h"

#include "backend/DocumentPreviewLoader.h"
#include "conversation/PermissionAlertModifier.h"
#include "dashboard/AddTemplateView.h"
#include "dashboard/DashboardView.h"
#include "dashboard/TemplateCard.h"
#include "dashboard/TemplatesView.h"
#include "dashboard/TemplatesViewMemory.h"
#include "design/InputHold.h"
#include "design/ModalLayer.h"
#include "design/PillButton.h"
#include "design/SharedViews.h"
#include "design/Transition.h"
#include "design/Tween.h"
#include "mainwindow/AccountView.h"
#include "mainwindow/ChatSidebarView.h"
#include "mainwindow/ChatTab.h"
#include "mainwindow/ChatView.h"
#include "mainwindow/LiquidGlassToggle.h"
#include "mainwindow/SettingsView.h"
#include "mainwindow/SidebarNavigationLink.h"
#include "mainwindow/VaultSavedToast.h"
#include "platform/Log.h"
#include "platform/supabase/RealtimeChannel.h"
#include "platform/supabase/RealtimeClient.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

Q_DECLARE_METATYPE(zered::ChatTab)

namespace {
const QUuid userA = PermissionRequestFixture::userA;

// What stands in the main area's content slot, by kind.
QString shownKind(QWidget* destination)
{
    if (!destination)
        return QStringLiteral("nothing");
    if (qobject_cast<AccountView*>(destination))
        return QStringLiteral("account");
    if (qobject_cast<SettingsView*>(destination))
        return QStringLiteral("settings");
    if (destination->objectName() == QLatin1String("signInPlaceholder"))
        return QStringLiteral("sign in: ") + destination->findChild<QLabel*>()->text();
    if (auto* empty = destination->findChild<ZeredEmptyState*>())
        return QStringLiteral("slot: ") + empty->accessibleName();
    return QStringLiteral("other");
}

VaultDocument templateDocument()
{
    VaultDocument d;
    d.id = QUuid::createUuid();
    d.userId = userA;
    d.title = QStringLiteral("Weekly report");
    d.contentText = QStringLiteral("Summarise my week");
    d.mimeType = QStringLiteral("text/plain");
    d.category = VaultCategory::Template;
    return d;
}

class EventCounter : public QObject
{
public:
    EventCounter(QEvent::Type type, int* count)
        : type_(type)
        , count_(count)
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            ++*count_;
        return false;
    }

private:
    QEvent::Type type_;
    int* count_;
};
} // namespace

class ChatViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowWorld> world;
    std::unique_ptr<ChatView> view;

    ChatViewModel& model() { return *world->model; }
    RecordingBackend& backend() { return world->permissions.backend; }

    void makeView(ChatTab tab = ChatTab::dashboard, SidebarPage page = SidebarPage::none)
    {
        view = std::make_unique<ChatView>(model(), world->session, tab, page, world->services());
        view->resize(1000, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    // The window, active, on a stand-in Vault page with a sheet of the page's over it (not shown
    // yet); none when the window did not come.
    ModalLayer* sheetOverAPage()
    {
        ChatViewPages pages;
        pages.vault = [](QUuid, ChatViewModel&) -> QWidget* { return new QWidget; };
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::vault,
                                          SidebarPage::none, world->services(pages));
        view->resize(800, 600);
        view->show();
        QApplication::setActiveWindow(view.get());
        if (!QTest::qWaitForWindowActive(view.get()) || !view->destinationView())
            return nullptr;
        auto* sheet = new ModalLayer(view->destinationView());
        sheet->setCardFraction(0.7, 0.85);
        return sheet;
    }

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void init()
    {
        world = std::make_unique<MainWindowWorld>();
        QVERIFY(world->start());
        model().setUserId(userA);
    }
    void cleanup()
    {
        view.reset();
        world.reset();
    }

    // The settings page teaches what the window was told reaches the bar.
    void settingsPageShowsTheToggleCommand()
    {
        ChatViewServices services = world->services();
        services.toggleCommand = QStringLiteral("/opt/zered/zered --toggle");
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::dashboard,
                                          SidebarPage::settings, std::move(services));
        view->show();
        auto* command = view->findChild<QLabel*>(QStringLiteral("toggleCommand"));
        QVERIFY(command);
        QCOMPARE(command->text(), QStringLiteral("/opt/zered/zered --toggle"));
    }

    // The empty history names the way to the bar that works, from the same source as the
    // settings page: Alt+Space, or the command to bind where the desktop kept Alt+Space.
    void emptyHistoryNamesTheBindingThatWorks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("command"); // empty: Alt+Space reaches the bar
        QTest::addColumn<QString>("expected");
        QTest::newRow("grab held")
            << "en"
            << ""
            << "Use the floating bar (Alt+Space) to generate your first prompt.";
        QTest::newRow("grab refused")
            << "en"
            << "/opt/zered/zered --toggle"
            << "Alt+Space is taken on this desktop. Bind a shortcut of your desktop to "
               "/opt/zered/zered --toggle, then use the floating bar to generate your first "
               "prompt.";
        QTest::newRow("grab refused, French")
            << "fr"
            << "/opt/zered/zered --toggle"
            << "Alt+Espace est pris sur ce bureau. Associe un raccourci de ton bureau à "
               "/opt/zered/zered --toggle, puis utilise la barre flottante pour générer ton "
               "premier prompt.";
    }
    void emptyHistoryNamesTheBindingThatWorks()
    {
        QFETCH(QString, language);
        QFETCH(QString, command);
        QFETCH(QString, expected);
        world->strings->setLanguage(language);
        ChatViewServices services =
            world->services(ChatViewPages::standard(*world->vault, *world->strings));
        services.toggleCommand = command;
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::dashboard,
                                          SidebarPage::none, std::move(services));
        view->resize(1000, 700);
        view->show();
        QStringList texts;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                texts.clear();
                for (QLabel* label : view->findChildren<QLabel*>())
                    if (label->isVisibleTo(view.get()))
                        texts.append(label->text());
                return texts.contains(expected);
            }(),
            5000);
        QVERIFY2(command.isEmpty() || !texts.join('|').contains(QLatin1String("(Alt+Space)")),
                 qPrintable(texts.join('|')));
    }

    void tabsInOrderWithTheirTitles()
    {
        QCOMPARE(ChatTabs::allCases(),
                 (QList<ChatTab>{ChatTab::dashboard, ChatTab::vault, ChatTab::templates}));
        for (ChatTab tab : ChatTabs::allCases())
            QCOMPARE(ChatTabs::fromRaw(ChatTabs::toRaw(tab)), std::optional<ChatTab>(tab));
        for (const char* raw : {"Dashboard", "vault ", "", "account"})
            QVERIFY2(!ChatTabs::fromRaw(QString::fromUtf8(raw)), raw);
        QCOMPARE(ChatTabs::title(ChatTab::dashboard, true), QStringLiteral("Tableau de bord"));
        QCOMPARE(ChatTabs::title(ChatTab::dashboard, false), QStringLiteral("Dashboard"));
        QCOMPARE(ChatTabs::title(ChatTab::vault, true), QStringLiteral("Vault"));
        QCOMPARE(ChatTabs::title(ChatTab::templates, true), QStringLiteral("Templates"));
    }

    // Each step: "tab:<raw>" (the switcher), "open:account|settings" (the sidebar), "back" (the
    // page's back action) or "vault" (the dashboard's request).
    void pageSwitch_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("tabsReachable");

        QTest::newRow("start") << QStringList{} << "slot: Dashboard"
                               << "dashboard" << true;
        QTest::newRow("switcher") << QStringList{"tab:templates"} << "slot: Templates"
                                  << "templates" << true;
        QTest::newRow("account hides the tabs")
            << QStringList{"tab:vault", "open:account"} << "account"
            << "vault" << false;
        QTest::newRow("second tap closes, earlier tab back")
            << QStringList{"tab:vault", "open:account", "open:account"} << "slot: Vault"
            << "vault" << true;
        QTest::newRow("settings from account")
            << QStringList{"open:account", "open:settings"} << "settings"
            << "dashboard" << false;
        QTest::newRow("back") << QStringList{"tab:templates", "open:settings", "back"}
                              << "slot: Templates"
                              << "templates" << true;
        QTest::newRow("dashboard asks for the Vault") << QStringList{"vault"} << "slot: Vault"
                                                      << "vault" << true;
    }
    void pageSwitch()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QString, tab);
        QFETCH(bool, tabsReachable);
        makeView();
        model().setIsSidebarVisible(true);
        for (const QString& step : steps) {
            const QString arg = step.section(':', 1);
            if (step.startsWith("tab:"))
                view->tabSwitcher()->button(*ChatTabs::fromRaw(arg))->click();
            else if (step == "open:account")
                view->sidebar()->accountLink()->click();
            else if (step == "open:settings")
                view->sidebar()->settingsLink()->click();
            else if (step == "back") {
                QAbstractButton* back =
                    qobject_cast<SettingsView*>(view->destinationView())
                        ? qobject_cast<SettingsView*>(view->destinationView())->backButton()
                        : qobject_cast<AccountView*>(view->destinationView())->backButton();
                back->click();
            } else if (step == "vault")
                view->requestVaultTab();
        }
        QCOMPARE(shownKind(view->destinationView()), shown);
        QCOMPARE(ChatTabs::toRaw(view->selectedTab()), tab);
        QCOMPARE(ChatTabs::toRaw(view->tabSwitcher()->selection()), tab);
        QCOMPARE(view->tabSwitcher()->isVisible(), tabsReachable);
        QCOMPARE(view->signOutButton()->isVisible(), tabsReachable);
        QVERIFY(view->sidebarToggle()->isVisible());
        // The sidebar marks the open page, and only that one.
        const SidebarPage page = view->sidebarPage();
        QCOMPARE(view->sidebar()->accountLink()->isActive(), page == SidebarPage::account);
        QCOMPARE(view->sidebar()->settingsLink()->isActive(), page == SidebarPage::settings);
        QVERIFY(!view->sidebar()->helpLink()->isActive());
        QTRY_COMPARE(view->findChildren<AccountView*>().size() +
                         view->findChildren<SettingsView*>().size(),
                     page == SidebarPage::none ? 0 : 1);
    }

    // With transitions on, each way of changing the page cross-fades: the new page arrives
    // transparent over the old one, neither takes the pointer while the fade runs (a second
    // click of a double click must not land on either), and once it is in place the old page is
    // gone and the new one is drawn directly and takes clicks.
    void pageChangesCrossFade_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("switcher") << "switcher";
        QTest::newRow("sidebar entry") << "sidebar";
        QTest::newRow("page back") << "back";
        QTest::newRow("dashboard's Vault request") << "vault";
    }
    void pageChangesCrossFade()
    {
        QFETCH(QString, trigger);
        Motion::setEnabled(true);
        const auto off = qScopeGuard([] { Motion::setEnabled(false); });
        makeView(ChatTab::dashboard, trigger == "back" ? SidebarPage::settings : SidebarPage::none);
        model().setIsSidebarVisible(true);
        QTRY_VERIFY(!view->sidebar()->isHidden() && view->sidebarProgress() == 1.0);
        const QPointer<QWidget> before = view->destinationView();
        if (trigger == "switcher")
            view->tabSwitcher()->button(ChatTab::templates)->click();
        else if (trigger == "sidebar")
            view->sidebar()->accountLink()->click();
        else if (trigger == "back")
            qobject_cast<SettingsView*>(before.data())->backButton()->click();
        else
            view->requestVaultTab();
        QWidget* after = view->destinationView();
        QVERIFY(after && after != before);

        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(after->graphicsEffect());
        QVERIFY2(fade, "the new page is drawn at full strength at once");
        QVERIFY(fade->opacity() < 0.5);
        QVERIFY(before && before->isVisible());
        const QPoint middle = view->mainArea()->rect().center();
        QVERIFY(Transition::holdsInput(after) && Transition::holdsInput(before));
        // What lies under the pointer on the arriving page hears nothing of a click.
        const QPoint onPage = after->mapFrom(view->mainArea(), middle);
        QWidget* under = after->childAt(onPage) ? after->childAt(onPage) : after;
        int pressesHeard = 0;
        EventCounter counter(QEvent::MouseButtonPress, &pressesHeard);
        under->installEventFilter(&counter);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(after, onPage));
        under->removeEventFilter(&counter);
        QCOMPARE(pressesHeard, 0);

        // Until the old page goes, the new one is under way or done: never held at full
        // strength through its effect (the old page then showed through again).
        bool heldAtFull = false;
        QVERIFY(QTest::qWaitFor([&] {
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(after->graphicsEffect()))
                heldAtFull = heldAtFull || effect->opacity() >= 1.0;
            return !before;
        }));
        QVERIFY(!heldAtFull);
        QVERIFY(!after->graphicsEffect());
        QVERIFY(!Transition::holdsInput(after));
        // Nor does the fade's spring run on past full strength, where it would move nothing on
        // screen yet keep the window busy for what waits until all is at rest.
        for (const Tween* spring : view->findChildren<Tween*>(Qt::FindDirectChildrenOnly))
            QVERIFY(!spring->isRunning());
        QWidget* hit = view->mainArea()->childAt(middle);
        QVERIFY(hit == after || after->isAncestorOf(hit));
    }

    // Clicks that come faster than the pages fade in: once all is at rest, the page of the last
    // click is the one on screen, alone, drawn directly and taking clicks, and the switcher
    // marks its tab. Each step is a switcher tab or a sidebar entry.
    void quickClicksEndOnTheLastOne_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tab");
        QTest::newRow("two tabs") << QStringList{"vault", "templates"} << "TemplatesView"
                                  << "templates";
        QTest::newRow("there and back") << QStringList{"templates", "dashboard"} << "DashboardView"
                                        << "dashboard";
        QTest::newRow("back to the kept Vault")
            << QStringList{"vault", "dashboard", "vault"} << "VaultView"
            << "vault";
        QTest::newRow("every tab, twice")
            << QStringList{"vault", "templates", "dashboard", "templates", "vault", "templates"}
            << "TemplatesView"
            << "templates";
        QTest::newRow("a tab, then a page")
            << QStringList{"templates", "settings"} << "SettingsView"
            << "templates";
        QTest::newRow("a page opened and closed, then a tab")
            << QStringList{"account", "account", "vault"} << "VaultView"
            << "vault";
        QTest::newRow("page to page") << QStringList{"account", "settings"} << "SettingsView"
                                      << "dashboard";
    }
    void quickClicksEndOnTheLastOne()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, shown);
        QFETCH(QString, tab);
        Motion::setEnabled(true);
        const auto off = qScopeGuard([] { Motion::setEnabled(false); });
        view = std::make_unique<ChatView>(
            model(), world->session, ChatTab::dashboard, SidebarPage::none,
            world->services(ChatViewPages::standard(*world->vault, *world->strings)));
        view->resize(1000, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        model().setIsSidebarVisible(true);
        QTRY_COMPARE(view->sidebarProgress(), 1.0);

        for (const QString& click : clicks) {
            if (click == "account")
                view->sidebar()->accountLink()->click();
            else if (click == "settings")
                view->sidebar()->settingsLink()->click();
            else
                view->tabSwitcher()->button(*ChatTabs::fromRaw(click))->click();
        }
        QWidget* page = view->destinationView();
        const auto pagesOnScreen = [this] {
            QList<QWidget*> out;
            for (QWidget* w : view->mainArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isVisible() &&
                    (qobject_cast<DashboardView*>(w) || qobject_cast<VaultView*>(w) ||
                     qobject_cast<TemplatesView*>(w) || qobject_cast<AccountView*>(w) ||
                     qobject_cast<SettingsView*>(w)))
                    out.append(w);
            return out;
        };
        QTRY_VERIFY(!page->graphicsEffect() && pagesOnScreen() == QList<QWidget*>{page});
        QCOMPARE(page->metaObject()->className(), "zered::" + shown.toLatin1());
        QCOMPARE(ChatTabs::toRaw(view->tabSwitcher()->selection()), tab);
        QVERIFY(!Transition::holdsInput(page));
        QWidget* hit = view->mainArea()->childAt(view->mainArea()->rect().center());
        QVERIFY(hit == page || page->isAncestorOf(hit));
        if (auto* templates = qobject_cast<TemplatesView*>(page))
            QTRY_VERIFY(!templates->isLoading() && templates->emptyState() &&
                        templates->emptyState()->isVisible());
    }

    // A sheet a page opens dims the whole main area: the top bar floating over the page lies
    // behind its backdrop and takes no click (a click there is one on the backdrop), while the
    // toast still comes over it. The card stays on the page, and the sheet goes with its page.
    void pageSheetCoversTheTopBar()
    {
        ModalLayer* sheet = sheetOverAPage();
        QVERIFY(sheet);
        const QPointer<ModalLayer> alive(sheet);
        int dismissed = 0;
        connect(sheet, &ModalLayer::dismissRequested, this, [&dismissed] { ++dismissed; });
        sheet->show();
        QCOMPARE(sheet->geometry(), view->mainArea()->rect());
        QCOMPARE(sheet->cardGeometry(), QRect(120, 45, 560, 510));

        const QPoint toggle =
            view->sidebarToggle()->mapTo(view.get(), view->sidebarToggle()->rect().center());
        QCOMPARE(view->childAt(toggle), static_cast<QWidget*>(sheet));
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, toggle);
        QCOMPARE(dismissed, 1);
        QVERIFY(!model().isSidebarVisible());

        model().setShowVaultSuccessToast(true);
        QVERIFY(view->toast());
        const QPoint toast = view->toast()->mapTo(view.get(), view->toast()->rect().center());
        QWidget* hit = view->childAt(toast);
        QVERIFY(hit == view->toast() || view->toast()->isAncestorOf(hit));

        view->selectTab(ChatTab::dashboard);
        QTRY_VERIFY(!alive);
    }

    // The toast over a page's sheet is within the keyboard's reach as it is within the
    // pointer's: its close button is a stop of the sheet's Tab round while it shows. Closed from
    // the keyboard, it leaves the round and the keyboard is in the sheet again, where Escape
    // closes the sheet.
    void theToastOverASheetIsInItsTabRound()
    {
        ModalLayer* sheet = sheetOverAPage();
        QVERIFY(sheet);
        auto* done = new QPushButton(QStringLiteral("Done"), sheet->card());
        QSignalSpy dismissed(sheet, &ModalLayer::dismissRequested);
        sheet->show();
        done->setFocus(Qt::TabFocusReason);
        model().setShowVaultSuccessToast(true);
        QVERIFY(view->toast());
        QAbstractButton* closeToast = view->toast()->closeButton();

        QTest::keyClick(done, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), closeToast);
        QTest::keyClick(closeToast, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), done);
        QTest::keyClick(done, Qt::Key_Backtab);
        QTest::keyClick(closeToast, Qt::Key_Space);
        QVERIFY(!model().showVaultSuccessToast());
        QTRY_VERIFY(!view->toast());
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() == sheet ||
                     sheet->isAncestorOf(QApplication::focusWidget())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), done);
        QTest::keyClick(done, Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
    }

    // With the sidebar closed, the top bar lies under the document panel's dimmed backdrop: a
    // click on the sidebar button or on a tab closes the panel, and the title being typed in it
    // is there at the document's next opening.
    void anEditInTheDocumentPanelOutlivesAClickOnTheTopBar_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("sidebar button") << "sidebar";
        QTest::newRow("Templates tab") << "templates";
    }
    void anEditInTheDocumentPanelOutlivesAClickOnTheTopBar()
    {
        QFETCH(QString, target);
        const QJsonObject row{{"id", "5b1c2d3e-4f50-4617-8899-aabbccddeeff"},
                              {"user_id", userA.toString(QUuid::WithoutBraces)},
                              {"title", "Call list"},
                              {"category", "note"},
                              {"content_text", "- [ ] call back"},
                              {"tags", QJsonArray{"a"}},
                              {"created_at", "2026-04-01T10:00:00Z"}};
        backend().unscript("GET", "/rest/v1/vault_documents");
        backend().script("GET", "/rest/v1/vault_documents", 200, QJsonArray{row});
        backend().script("GET", "/rest/v1/vault_folders", 200, QJsonArray{});
        DocumentPreviewLoader previews(*world->permissions.client);
        ChatViewPages pages = ChatViewPages::standard(*world->vault, *world->strings);
        pages.vault = [&](QUuid userId, ChatViewModel& model) -> QWidget* {
            return new VaultView(userId, model,
                                 {world->vault.get(), world->strings.get(), &previews});
        };
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::vault,
                                          SidebarPage::none, world->services(pages));
        view->resize(1000, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto* vault = qobject_cast<VaultView*>(view->destinationView());
        QVERIFY(vault);
        QTRY_COMPARE(vault->viewModel().items().size(), 1);
        vault->setSelectedDocument(vault->viewModel().items().constFirst());
        QPointer<VaultDocumentDetailView> panel = vault->detailPanel();
        QVERIFY(panel);
        leaveEditInPanel(panel, QStringLiteral("title"));

        QWidget* onBar = target == "sidebar" ? view->sidebarToggle()
                                             : view->tabSwitcher()->button(ChatTab::templates);
        const QPoint at = onBar->mapTo(view.get(), onBar->rect().center());
        QCOMPARE(view->childAt(at), static_cast<QWidget*>(panel.data()));
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(!vault->selectedDocument());
        QTRY_VERIFY(!panel);
        QCOMPARE(view->destinationView(), static_cast<QWidget*>(vault));

        vault->setSelectedDocument(vault->viewModel().items().constFirst());
        QVERIFY(vault->detailPanel());
        verifyEditBack(vault->detailPanel(), QStringLiteral("title"));
        QVERIFY(backend().requestsTo("PATCH", "/rest/v1/vault_documents").isEmpty());
        view.reset();
    }

    void sidebarComesAndGoesWithTheModel()
    {
        makeView();
        QVERIFY(!view->sidebar());
        QCOMPARE(view->mainArea()->x(), 0);
        view->sidebarToggle()->click();
        QVERIFY(model().isSidebarVisible());
        QVERIFY(view->sidebar() && view->sidebar()->isVisible());
        QCOMPARE(view->sidebar()->geometry(), QRect(0, 0, 200, 700));
        QCOMPARE(view->mainArea()->geometry(), QRect(200, 0, 800, 700));
        // The page reflows into what is left; the bar keeps its 16-point insets.
        QCOMPARE(view->destinationView()->geometry(), QRect(0, 0, 800, 700));
        const QRect switcher(view->tabSwitcher()->mapTo(view->mainArea(), QPoint()),
                             view->tabSwitcher()->size());
        const QRect toggle(view->sidebarToggle()->mapTo(view->mainArea(), QPoint()), QSize(36, 36));
        const QRect signOut(view->signOutButton()->mapTo(view->mainArea(), QPoint()),
                            QSize(36, 36));
        QCOMPARE(switcher.top(), 16);
        QCOMPARE(toggle.left(), 16);
        QCOMPARE(signOut.right(), 800 - 16 - 1);
        QCOMPARE(switcher.center().x(), 400 - 1 + switcher.width() % 2);
        QVERIFY(qAbs(toggle.center().y() - switcher.center().y()) <= 1);
        view->sidebarToggle()->click();
        QVERIFY(!model().isSidebarVisible());
        QTRY_VERIFY(!view->sidebar());
        QCOMPARE(view->mainArea()->geometry(), QRect(0, 0, 1000, 700));
    }

    void withoutUserTheTabsAskToSignIn_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("shown"); // dashboard, vault, templates
        QTest::newRow("en") << "en"
                            << QStringList{"slot: Dashboard",
                                           "sign in: Sign in to access your Vault",
                                           "sign in: Sign in to access your Templates"};
        QTest::newRow("fr") << "fr"
                            << QStringList{"slot: Tableau de bord",
                                           "sign in: Connecte-toi pour accéder au Vault",
                                           "sign in: Connecte-toi pour accéder aux Templates"};
        QTest::newRow("empty is English")
            << ""
            << QStringList{"slot: Dashboard", "sign in: Sign in to access your Vault",
                           "sign in: Sign in to access your Templates"};
    }
    void withoutUserTheTabsAskToSignIn()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, shown);
        auto lonely = std::make_unique<ChatViewModel>(*world->vault, *world->history, *world->store,
                                                      *world->remote, *world->settings);
        world->strings->setLanguage(language);
        ChatView lonelyView(*lonely, world->session, ChatTab::dashboard, SidebarPage::none,
                            world->services());
        lonelyView.resize(900, 600);
        lonelyView.show();
        QStringList seen;
        for (ChatTab tab : ChatTabs::allCases()) {
            lonelyView.selectTab(tab);
            seen.append(shownKind(lonelyView.destinationView()));
        }
        QCOMPARE(seen, shown);
        // The add-item layer needs a user.
        lonely->setIsShowingAddVaultItem(true);
        QVERIFY(!lonelyView.addItemLayer());
    }

    void languageSwitchReachesEveryText()
    {
        makeView(ChatTab::vault);
        model().setIsSidebarVisible(true);
        model().showVaultSaveToast();
        world->strings->setLanguage("fr");
        QCOMPARE(view->tabSwitcher()->button(ChatTab::dashboard)->text(),
                 QStringLiteral("Tableau de bord"));
        QCOMPARE(view->toast()->message(),
                 QStringLiteral("Sauvegardé dans le Vault avec succès !"));
        QCOMPARE(view->toast()->closeButton()->accessibleName(), QStringLiteral("Fermer"));
        QCOMPARE(view->sidebar()->accountLink()->title(), QStringLiteral("Compte"));
        QCOMPARE(view->sidebar()->settingsLink()->title(), QStringLiteral("Paramètres"));
        QCOMPARE(view->sidebar()->helpLink()->title(), QStringLiteral("Aide"));
        world->strings->setLanguage("de");
        QCOMPARE(view->tabSwitcher()->button(ChatTab::dashboard)->text(),
                 QStringLiteral("Dashboard"));
        QCOMPARE(view->toast()->message(), QStringLiteral("Saved to Vault successfully!"));
        QCOMPARE(view->toast()->closeButton()->accessibleName(), QStringLiteral("Close"));
        QCOMPARE(view->sidebar()->helpLink()->title(), QStringLiteral("Help"));
    }

    // The add-item layer comes from the maker its category names, which is handed the signed-in
    // user, the window's view model (or the view as receiver) and the main area as its host.
    void addItemLayer_data()
    {
        QTest::addColumn<QString>("category"); // raw value, or "" for none
        QTest::addColumn<QString>("made");
        QTest::newRow("template") << "template"
                                  << "template";
        QTest::newRow("no category") << ""
                                     << "vault item, category none";
        QTest::newRow("another category") << "finance"
                                          << "vault item, category finance";
    }
    void addItemLayer()
    {
        QFETCH(QString, category);
        QFETCH(QString, made);
        QStringList makes;
        ChatViewPages::Dismiss dismiss;
        ChatViewPages pages;
        pages.addVaultItem = [&](QUuid user, std::optional<VaultCategory> initial,
                                 QObject* receiver, ChatViewPages::SaveDocument,
                                 ChatViewPages::Dismiss onDismiss, QWidget* host) -> QWidget* {
            makes.append("vault item, category " + (initial ? initial->toRaw() : "none"));
            [&] {
                QCOMPARE(user, userA);
                QCOMPARE(receiver, view.get());
                QCOMPARE(host, view->mainArea());
            }();
            dismiss = std::move(onDismiss);
            return new QWidget(host);
        };
        pages.addTemplate = [&](QUuid user, ChatViewModel& m, ChatViewPages::Dismiss onDismiss,
                                QWidget* host) -> QWidget* {
            makes.append("template");
            [&] {
                QCOMPARE(user, userA);
                QCOMPARE(&m, &model());
                QCOMPARE(host, view->mainArea());
            }();
            dismiss = std::move(onDismiss);
            return new QWidget(host);
        };
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::dashboard,
                                          SidebarPage::none, world->services(pages));
        view->resize(1000, 700);
        view->show();
        model().setPreferredVaultCategory(VaultCategory::fromRaw(category));
        model().setIsShowingAddVaultItem(true);
        QCOMPARE(makes, QStringList{made});
        QVERIFY(view->addItemLayer());
        QCOMPARE(view->addItemLayer()->geometry(), view->mainArea()->rect());
        // The access-request card still lies above it, over the whole window.
        QCOMPARE(view->permissionCard()->parentWidget(), view.get());
        dismiss();
        QVERIFY(!model().isShowingAddVaultItem());
        QTRY_VERIFY(!view->addItemLayer());
        QCOMPARE(model().vaultSaveCount(), 0);
        QCOMPARE(makes.size(), 1);
    }

    // Until the makers exist the layer is the shared placeholder, which closes as a sheet does.
    void addItemPlaceholderCloses()
    {
        makeView();
        model().setPreferredVaultCategory(VaultCategory::Template);
        model().setIsShowingAddVaultItem(true);
        QCOMPARE(view->addItemLayer()->objectName(), QStringLiteral("addTemplateLayer"));
        QTest::keyClick(view->addItemLayer(), Qt::Key_Escape);
        QVERIFY(!model().isShowingAddVaultItem());
        QTRY_VERIFY(!view->addItemLayer());
    }

    // The tabs come from their makers: the dashboard with or without a user and with the Vault
    // request, the Vault and templates tabs only with a user.
    void tabsComeFromTheirMakers()
    {
        QStringList makes;
        ChatViewPages::RequestVaultTab requestVault;
        ChatViewPages pages;
        pages.dashboard = [&](ChatViewModel& m, ChatViewPages::RequestVaultTab onRequest,
                              PromptHistoryStore& h, ZeredStrings& L, const QString&) -> QWidget* {
            makes.append("dashboard");
            [&] {
                QCOMPARE(&m, &model());
                QCOMPARE(&h, world->history.get());
                QCOMPARE(&L, world->strings.get());
            }();
            requestVault = std::move(onRequest);
            return new QLabel("dashboard");
        };
        const auto tab = [&](const QString& name) {
            return [&, name](QUuid user, ChatViewModel& m) -> QWidget* {
                makes.append(name + " " + (user == userA ? "a" : "?") +
                             (&m == &model() ? "" : " other model"));
                return new QLabel(name);
            };
        };
        pages.vault = tab("vault");
        pages.templates = tab("templates");
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::dashboard,
                                          SidebarPage::none, world->services(pages));
        view->resize(1000, 700);
        view->show();
        QCOMPARE(makes, QStringList{"dashboard"});
        QCOMPARE(view->destinationView()->parentWidget(), view->mainArea());
        QCOMPARE(view->destinationView()->geometry(), view->mainArea()->rect());
        requestVault();
        QCOMPARE(view->selectedTab(), ChatTab::vault);
        view->selectTab(ChatTab::templates);
        QCOMPARE(makes, (QStringList{"dashboard", "vault a", "templates a"}));
        QCOMPARE(qobject_cast<QLabel*>(view->destinationView())->text(),
                 QStringLiteral("templates"));

        // Signed out, only the dashboard is made.
        model().setUserId(std::nullopt);
        makes.clear();
        for (ChatTab t : ChatTabs::allCases())
            view->selectTab(t);
        QCOMPARE(makes, QStringList{"dashboard"});
    }

    // Pages that ask for it keep the Vault tab between visits: hidden while another page shows
    // (also when it comes back during its own fade), shown again for the same user, and gone
    // once the user changes or signs out.
    void theVaultTabIsKeptForItsUser()
    {
        int made = 0;
        ChatViewPages pages;
        pages.vault = [&made](QUuid, ChatViewModel&) -> QWidget* {
            ++made;
            return new QLabel("vault");
        };
        pages.keepVault = true;
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::vault,
                                          SidebarPage::none, world->services(pages));
        view->resize(1000, 700);
        view->show();
        const QPointer<QWidget> vault = view->destinationView();
        QCOMPARE(made, 1);
        view->selectTab(ChatTab::dashboard);
        QVERIFY(vault && vault->isHidden());
        view->selectTab(ChatTab::vault);
        QCOMPARE(view->destinationView(), vault.data());
        QVERIFY(vault->isVisible());
        QCOMPARE(made, 1);
        {
            Motion::setEnabled(true);
            const auto off = qScopeGuard([] { Motion::setEnabled(false); });
            view->selectTab(ChatTab::templates);
            QVERIFY(vault->isVisible()); // fading out
            view->selectTab(ChatTab::vault);
            QCOMPARE(view->destinationView(), vault.data());
            QTRY_VERIFY(!vault->graphicsEffect());
            QVERIFY(vault && vault->isVisible() && !Transition::holdsInput(vault));
        }
        QCOMPARE(made, 1);
        view->selectTab(ChatTab::dashboard);
        model().setUserId(std::nullopt);
        QTRY_VERIFY(!vault);
        model().setUserId(userA);
        view->selectTab(ChatTab::vault);
        QCOMPARE(made, 2);
    }

    void oneVaultSaveRaisesTheCountByOne()
    {
        makeView(ChatTab::vault);
        model().setIsShowingAddVaultItem(true);
        QSignalSpy counts(&model(), &ChatViewModel::vaultSaveCountChanged);
        view->handleVaultItemSave(templateDocument(), view->addItemLayer());
        QCOMPARE(model().vaultSaveCount(), 1);
        QCOMPARE(counts.size(), 1);
        QVERIFY(!model().isShowingAddVaultItem());
        QVERIFY(!model().showVaultSuccessToast());
        // The mentions are read again.
        QTRY_VERIFY(!backend().requestsTo("GET", "/rest/v1/vault_documents").isEmpty());
    }

    // A sheet's save ends on the slow backend after the user cancelled it and opened another
    // sheet: the outcome is the first sheet's alone, the second keeps its typing (and no error).
    void lateSaveLeavesTheNextSheetAlone_data()
    {
        QTest::addColumn<QString>("sheet"); // template, vault item
        QTest::addColumn<int>("insertStatus");
        QTest::newRow("template stored") << "template" << 201;
        QTest::newRow("template refused") << "template" << 500;
        QTest::newRow("vault item stored") << "vault item" << 201;
    }
    void lateSaveLeavesTheNextSheetAlone()
    {
        QFETCH(QString, sheet);
        QFETCH(int, insertStatus);
        const bool isTemplate = sheet == "template";
        // The add-to-Vault sheet stands in: it lets itself go when its save begins and reports
        // the stored item later, as the real one does after its upload and insert.
        QList<ChatViewPages::SaveDocument> vaultSaves;
        ChatViewPages pages;
        pages.addTemplate = ChatViewPages::standard(*world->vault, *world->strings).addTemplate;
        pages.addVaultItem = [&](QUuid, std::optional<VaultCategory>, QObject*,
                                 ChatViewPages::SaveDocument onSave, ChatViewPages::Dismiss,
                                 QWidget* host) -> QWidget* {
            vaultSaves.append(std::move(onSave));
            auto* typed = new QLineEdit(host);
            typed->setObjectName("vaultItemSheet");
            return typed;
        };
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::dashboard,
                                          SidebarPage::none, world->services(pages));
        view->resize(1000, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        backend().script("POST", "/rest/v1/vault_documents",
                         RecordingBackend::Reply{insertStatus,
                                                 insertStatus >= 400
                                                     ? QByteArray(R"({"message":"disk full"})")
                                                     : QByteArray(),
                                                 "application/json", true});
        // The sign-in's reload has run its course: the next one follows the first insert.
        awaitTask(model().fetchVaultDocumentsForMentions());
        model().setPreferredVaultCategory(isTemplate ? std::optional(VaultCategory::Template)
                                                     : std::nullopt);

        // The first sheet saves, then goes.
        model().setIsShowingAddVaultItem(true);
        if (isTemplate) {
            auto* first = qobject_cast<AddTemplateView*>(view->addItemLayer());
            QVERIFY(first);
            QTest::keyClicks(first->titleField(), "Reviewer");
            QTest::keyClicks(first->contentEditor(), "Review this.");
            QTest::mouseClick(first->saveButton(), Qt::LeftButton);
            QTRY_COMPARE(backend().requestsTo("POST", "/rest/v1/vault_documents").size(), 1);
            QTest::mouseClick(first->cancelButton(), Qt::LeftButton);
        }
        view->dismissAddItem();
        QTRY_VERIFY(!view->addItemLayer());

        // The second sheet holds what the user typed there.
        model().setIsShowingAddVaultItem(true);
        const QPointer<QWidget> second = view->addItemLayer();
        QVERIFY(second);
        if (auto* sheet = qobject_cast<AddTemplateView*>(second.data())) {
            QTest::keyClicks(sheet->titleField(), "Second");
            QTest::keyClicks(sheet->contentEditor(), "Typed while the first one saved.");
        }

        // The first save lands.
        LogCapture log;
        QSignalSpy reloaded(&model(), &ChatViewModel::allVaultDocumentsChanged);
        if (isTemplate) {
            backend().releaseHeld();
            // A busy machine may take its time.
            if (insertStatus >= 400)
                QTRY_COMPARE_WITH_TIMEOUT(
                    log.countStartingWith("[AddTemplateView] Template save failed: "), 1, 30000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), 30000);
        } else {
            QCOMPARE(vaultSaves.size(), 2);
            vaultSaves.first()(templateDocument());
            QCOMPARE(model().vaultSaveCount(), 1);
        }
        QCoreApplication::processEvents();
        QVERIFY(model().isShowingAddVaultItem());
        QCOMPARE(view->addItemLayer(), second.data());
        QVERIFY(second->isVisible());
        if (auto* sheet = qobject_cast<AddTemplateView*>(second.data())) {
            QCOMPARE(sheet->content(), QStringLiteral("Typed while the first one saved."));
            QCOMPARE(sheet->errorText(), QString());
            QVERIFY(!sheet->isSaving());

            // Its own save is its own: stored, it closes.
            RecordingBackend::Reply stored;
            stored.status = 201;
            backend().script("POST", "/rest/v1/vault_documents", stored);
            QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
            QTRY_VERIFY(!model().isShowingAddVaultItem());
            QTRY_VERIFY(!second);
        }
    }

    // The new-template sheet opens with the keyboard in its first field: letters typed as the
    // sheet comes are the title's, not lost on the sheet.
    void theTemplateSheetOpensInItsTitle()
    {
        ChatViewPages pages;
        pages.addTemplate = ChatViewPages::standard(*world->vault, *world->strings).addTemplate;
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::templates,
                                          SidebarPage::none, world->services(pages));
        view->resize(1000, 700);
        view->show();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        model().setPreferredVaultCategory(VaultCategory::Template);
        model().setIsShowingAddVaultItem(true);
        auto* sheet = qobject_cast<AddTemplateView*>(view->addItemLayer());
        QVERIFY(sheet);
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Weekly"));
        QCOMPARE(sheet->title(), QStringLiteral("Weekly"));
    }

    // A new template not stored after its sheet closed fills the next new-template sheet, once:
    // what the user typed is there to save again.
    void theNextTemplateSheetOffersAnUnsavedTemplate()
    {
        ChatViewPages pages;
        pages.addTemplate = ChatViewPages::standard(*world->vault, *world->strings).addTemplate;
        view = std::make_unique<ChatView>(model(), world->session, ChatTab::templates,
                                          SidebarPage::none, world->services(pages));
        view->resize(1000, 700);
        view->show();
        VaultDocument typed = templateDocument();
        typed.tags = {QStringLiteral("weekly")};
        typed.source = QStringLiteral("Fridays");
        TemplatesViewMemory::of(model()).keepUnsaved({typed, QStringLiteral("Failed"), false});
        model().setPreferredVaultCategory(VaultCategory::Template);
        model().setIsShowingAddVaultItem(true);
        auto* sheet = qobject_cast<AddTemplateView*>(view->addItemLayer());
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("Weekly report"));
        QCOMPARE(sheet->content(), QStringLiteral("Summarise my week"));
        QCOMPARE(sheet->tags(), QStringList{"weekly"});
        QCOMPARE(sheet->note(), QStringLiteral("Fridays"));
        view->dismissAddItem();
        QTRY_VERIFY(!view->addItemLayer());
        model().setIsShowingAddVaultItem(true);
        sheet = qobject_cast<AddTemplateView*>(view->addItemLayer());
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QString());
        QCOMPARE(sheet->content(), QString());
    }

    // The Vault and templates tabs built before the user's id arrived (a token refresh over the
    // network) follow it, and so does an open add-item layer.
    void tabsFollowTheUserId_data()
    {
        QTest::addColumn<ChatTab>("tab");
        QTest::addColumn<QString>("signedOut");
        QTest::newRow("vault") << ChatTab::vault << "sign in: Sign in to access your Vault";
        QTest::newRow("templates")
            << ChatTab::templates << "sign in: Sign in to access your Templates";
    }
    void tabsFollowTheUserId()
    {
        QFETCH(ChatTab, tab);
        QFETCH(QString, signedOut);
        QList<QUuid> made;
        ChatViewPages pages;
        const auto maker = [&](QUuid user, ChatViewModel&) -> QWidget* {
            made.append(user);
            return new QLabel("tab");
        };
        pages.vault = maker;
        pages.templates = maker;
        model().setUserId(std::nullopt);
        view = std::make_unique<ChatView>(model(), world->session, tab, SidebarPage::none,
                                          world->services(pages));
        view->resize(1000, 700);
        view->show();
        QCOMPARE(shownKind(view->destinationView()), signedOut);
        model().setIsShowingAddVaultItem(true);
        QVERIFY(!view->addItemLayer());

        model().setUserId(userA);
        QCOMPARE(made, QList<QUuid>{userA});
        QCOMPARE(shownKind(view->destinationView()), QStringLiteral("other"));
        QVERIFY(view->addItemLayer());
        // The same id again changes nothing.
        const QPointer<QWidget> layer = view->addItemLayer();
        model().setUserId(userA);
        QCOMPARE(made.size(), 1);
        QCOMPARE(view->addItemLayer(), layer.data());

        model().setUserId(std::nullopt);
        QCOMPARE(shownKind(view->destinationView()), signedOut);
        QTRY_VERIFY(!view->addItemLayer());
    }

    void toastClosesAtOnceOrAfterThreeSeconds()
    {
        makeView();
        model().showVaultSaveToast();
        QVERIFY(view->toast() && view->toast()->isVisible());
        QCOMPARE(view->toast()->message(), QStringLiteral("Saved to Vault successfully!"));
        // 20 points in from the sides, 80 from the top.
        const QRect card(
            view->toast()->mapTo(view->mainArea(), view->toast()->cardRect().topLeft()),
            view->toast()->cardRect().size());
        QCOMPARE(card.left(), 20);
        QCOMPARE(card.right(), 1000 - 20 - 1);
        QCOMPARE(card.top(), 80);
        view->toast()->closeButton()->click();
        QVERIFY(!model().showVaultSuccessToast());
        QTRY_VERIFY(!view->toast());

        // Left alone, it goes when the model's three seconds are up, and not before.
        model().showVaultSaveToast();
        QVERIFY(view->toast());
        const QList<QTimer*> hides =
            model().findChildren<QTimer*>(QStringLiteral("vaultToastHide"));
        QVERIFY(!hides.isEmpty());
        for (QTimer* hide : hides) {
            QCOMPARE(hide->intervalAsDuration(), ChatViewModel::vaultToastDuration);
            QVERIFY(view->toast());
            hide->start(0);
        }
        QTRY_VERIFY(!view->toast());
    }

    // The requests stop before the backend is told, and the sign-out does not wait for the
    // channel's leave: a realtime peer that no longer answers (a half-open socket after sleep)
    // must not keep the window signed in.
    void signOutStopsTheRequestsFirst_data()
    {
        QTest::addColumn<bool>("peerAnswers");
        QTest::newRow("peer answers the leave") << true;
        QTest::newRow("peer never answers the leave") << false;
    }
    void signOutStopsTheRequestsFirst()
    {
        QFETCH(bool, peerAnswers);
        makeView();
        PermissionRequestService& permissions = *world->permissions.service;
        awaitTask(permissions.startListening(userA));
        QCOMPARE(permissions.userId(), std::optional<QUuid>(userA));
        world->permissions.backend.setAnswerLeaves(peerAnswers);
        RealtimeClient& realtime = world->permissions.client->realtime();
        std::optional<std::optional<QUuid>> listenedAtSignOut;
        bool leavingAtSignOut = false;
        world->session.onCall = [&](const QString& call) {
            if (call != "signOut")
                return;
            listenedAtSignOut = permissions.userId();
            for (RealtimeChannel* channel : realtime.channels())
                leavingAtSignOut =
                    leavingAtSignOut || channel->status() == RealtimeChannel::Status::Unsubscribing;
        };
        view->signOutButton()->click();
        QTRY_VERIFY(world->session.calls.contains("signOut"));
        QCOMPARE(*listenedAtSignOut, std::optional<QUuid>());
        QVERIFY(leavingAtSignOut);
        QVERIFY(world->permissions.backend.waitForRealtime("phx_leave"));
        // The leave ends on its own meanwhile, answered or given up.
        QTRY_VERIFY_WITH_TIMEOUT(realtime.channels().isEmpty(), 15000);
    }
};

QTEST_MAIN(ChatViewTest)
#include "ChatViewTest.moc"
