// Puts the main window into the states a person looks at (sidebar, tabs, pages, toast, add-item
// layer, alerts, French) on a real X server with a made-up user, and takes screenshots or strips
// of frames across a change. A tool for looking at the window, not a test:
//
//   scripts/with-desktop build/tests/e2e/mainwindow/zered-mainwindow-gallery "size 1100 720"
//       sidebar "wait 500" "page account" "wait 300" "shot /tmp/account.png"
//
// Commands run in order: size <w> <h>, sidebar, tab dashboard|vault|templates, page
// account|settings, back, lang fr|en, toast, close-toast, add template|vault, dismiss, click
// reset|delete|signout, answer <button text>, hover account|settings|help|none, scroll <dy>,
// request (an access request), deny (the card's Deny), history <n> (the prompts from then on),
// templates <n>, documents <n> (the Vault's documents from then on), open <n> (the Vault tab's
// document n, from 0, in its panel), chart (the dashboard's prompts chart sheet), search <text>
// (the Vault tab's search text; none for empty), folder refused|lost <name> (the Vault tab's
// new-folder sheet sends the name; the backend refuses it, or drops the answer and cannot be read
// back), newfolder (the Vault tab's new-folder sheet, open), menu (a folder's menu, open over the
// Vault tab),
// expand <row> (a history row's button, from 0), tag <text> (typed into the new-template sheet's
// tag field), cut (from then on the backend answers 3 rows a read at most and reads no paging
// filter: the lists given after it, and the history read again at once from 12 prompts, stop
// short), focus <name> (Tab onto the shown control of that name or text), key <key> (a key
// pressed where the keyboard is: Tab, Backtab, Space, Escape...), wait <ms>, shot <png>, strip
// <prefix> <frames> <ms between> [x y w h] (then prints each frame's time), motion <prefix>
// <frames> <ms between> <command> (the command's motion frame by frame on a clock moved by hand),
// quit. With "taken" anywhere among them, Alt+Space is kept by the desktop (the settings teach the
// command to bind instead).
#include "../../support/PermissionRequestFixture.h"
#include "../../support/SteppedTime.h"

#include "backend/DocumentPreviewLoader.h"
#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "backend/VaultUploadProgressService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "conversation/PermissionAlertCard.h"
#include "dashboard/AddTemplateView.h"
#include "dashboard/DashboardView.h"
#include "dashboard/PromptHistoryListRow.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/ZeredStrings.h"
#include "mainwindow/AccountSession.h"
#include "mainwindow/AccountView.h"
#include "mainwindow/ChatSidebarView.h"
#include "mainwindow/ChatView.h"
#include "mainwindow/SidebarNavigationLink.h"
#include "platform/Settings.h"
#include "platform/update/UpdateService.h"
#include "platform/update/UpdaterController.h"
#include "promptbar/GlobalShortcutManager.h"
#include "vault/AddVaultItemView.h"
#include "vault/DeleteMenu.h"
#include "vault/NewFolderView.h"
#include "vault/VaultItemSaver.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

using namespace zered;
using zered::testsupport::PermissionRequestFixture;

namespace {

class MadeUpSession final : public AccountSession
{
public:
    QCoro::Task<std::optional<QString>> currentUserEmail() override
    {
        co_return QStringLiteral("ada.lovelace@example.com");
    }
    QCoro::Task<bool> resetPassword(QString) override { co_return true; }
    QCoro::Task<void> signOut() override { co_return; }
    QCoro::Task<bool> deleteAccount() override
    {
        error_ = QStringLiteral("The server could not be reached.");
        co_return false;
    }
    const std::optional<QString>& errorMessage() const override { return error_; }
    SignInTicket signInTicket() const override { return {}; }

private:
    std::optional<QString> error_;
};

class SilentDriver final : public UpdateUserDriver
{
public:
    void showUpToDate(const QString&) override {}
    void showUpdateFound(const UpdateItem&, const QString&) override {}
    void showError(const QString&) override {}
};

PromptHistoryItem prompt(int daysAgo, const QString& text)
{
    PromptHistoryItem item;
    item.id = QUuid::createUuid();
    item.originalIntent = QStringLiteral("intent");
    item.generatedPrompt = text;
    item.timestamp = QDateTime::currentDateTime().addDays(-daysAgo);
    return item;
}

} // namespace

int main(int argc, char** argv)
{
    Fonts::registerFontInstances();
    QApplication app(argc, argv);
    Fonts::registerBundledFonts();
    QTemporaryDir dir;

    PermissionRequestFixture permissions;
    permissions.start();
    permissions.acceptUpdates();
    // An empty Vault for the Vault tab and the mentions.
    permissions.backend.script("GET", "/rest/v1/vault_documents", 200, QJsonArray{});
    permissions.backend.script("GET", "/rest/v1/vault_folders", 200, QJsonArray{});
    SupabaseClient& client = *permissions.client;
    Settings settings(
        std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
    settings.registerDefaults({{QLatin1String(SettingsKey::language), QStringLiteral("en")}});
    ZeredStrings strings(settings);
    VaultService vault(client, permissions.backend.url().resolved(QUrl("/webhook/tree")));
    PromptHistoryStore history(client);
    history.setHistory({prompt(0, "Write a launch plan for the new feature"),
                        prompt(1, "Summarise the quarterly report in five bullet points"),
                        prompt(2, "Draft a polite reminder"), prompt(40, "Old prompt")});
    ConversationStore store(dir.filePath("conversations"));
    SupabaseConversationService remote(client);
    ChatViewModel model(vault, history, store, remote, settings);
    model.setUserId(PermissionRequestFixture::userA);
    SilentDriver driver;
    UpdateService updates(std::make_unique<UpdaterController>(
        settings, QUrl("http://127.0.0.1:9/feed.xml"), QStringLiteral("1.4.2"), driver));
    MadeUpSession session;

    // The window's own makers on the made-up backend; the sheet also stores through it.
    VaultUploadProgressService progress;
    VaultItemSaver saver(vault, progress);
    ChatViewPages pages = ChatViewPages::standard(vault, strings);
    // A document's panel previews through the made-up backend too.
    DocumentPreviewLoader previews(client);
    pages.vault = [&](QUuid userId, ChatViewModel& chat) -> QWidget* {
        return new VaultView(userId, chat, {&vault, &strings, &previews});
    };
    pages.addVaultItem = [&](QUuid userId, std::optional<VaultCategory> category, QObject* receiver,
                             ChatViewPages::SaveDocument onSave, ChatViewPages::Dismiss onDismiss,
                             QWidget* host) -> QWidget* {
        return new AddVaultItemView(userId, category, receiver, std::move(onSave),
                                    std::move(onDismiss), host, {&vault, &saver, nullptr});
    };

    QMainWindow window;
    ChatViewServices services{&history, &strings,  &updates, permissions.service.get(),
                              &vault,   &settings, nullptr,  pages};
    // "taken", anywhere among the commands: the desktop kept Alt+Space.
    services.toggleCommand =
        app.arguments().contains(QStringLiteral("taken"))
            ? GlobalShortcutManager::toggleCommand(QCoreApplication::applicationFilePath())
            : QString();
    auto* view = new ChatView(model, session, ChatTab::dashboard, SidebarPage::none, services);
    window.setCentralWidget(view);
    window.resize(1100, 720);
    window.move(40, 40);
    window.show();
    permissions.service->startListening(PermissionRequestFixture::userA);

    QStringList commands = app.arguments().mid(1);
    std::function<void()> next;
    // A motion's frames, taken once the command that starts it has run.
    std::function<void()> takeFrames;
    auto after = [&](int ms) { QTimer::singleShot(ms, &app, [&] { next(); }); };
    next = [&] {
        if (commands.isEmpty()) {
            app.quit();
            return;
        }
        const QString command = commands.takeFirst();
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        const QString rest = command.section(QLatin1Char(' '), 1);
        int delay = 50;
        if (verb == QLatin1String("size")) {
            window.resize(rest.section(' ', 0, 0).toInt(), rest.section(' ', 1, 1).toInt());
        } else if (verb == QLatin1String("sidebar")) {
            view->toggleSidebar();
        } else if (verb == QLatin1String("tab")) {
            view->selectTab(*ChatTabs::fromRaw(rest));
        } else if (verb == QLatin1String("page")) {
            view->navigate(rest == QLatin1String("account") ? SidebarPage::account
                                                            : SidebarPage::settings);
        } else if (verb == QLatin1String("back")) {
            view->closePage();
        } else if (verb == QLatin1String("lang")) {
            strings.setLanguage(rest);
        } else if (verb == QLatin1String("toast")) {
            model.showVaultSaveToast();
        } else if (verb == QLatin1String("close-toast")) {
            view->hideToast();
        } else if (verb == QLatin1String("add")) {
            model.setPreferredVaultCategory(
                rest == QLatin1String("template")
                    ? std::optional<VaultCategory>(VaultCategory::Template)
                    : std::nullopt);
            model.setIsShowingAddVaultItem(true);
        } else if (verb == QLatin1String("dismiss")) {
            view->dismissAddItem();
        } else if (verb == QLatin1String("click")) {
            auto* page = qobject_cast<AccountView*>(view->destinationView());
            QAbstractButton* button = !page                             ? nullptr
                                      : rest == QLatin1String("reset")  ? page->changePasswordRow()
                                      : rest == QLatin1String("delete") ? page->deleteAccountRow()
                                                                        : page->signOutRow();
            if (button)
                button->click();
        } else if (verb == QLatin1String("answer")) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == rest)
                            b->click();
                }
            }
        } else if (verb == QLatin1String("hover")) {
            ChatSidebarView* sidebar = view->sidebar();
            QWidget* link = !sidebar                            ? nullptr
                            : rest == QLatin1String("account")  ? sidebar->accountLink()
                            : rest == QLatin1String("settings") ? sidebar->settingsLink()
                            : rest == QLatin1String("help")     ? sidebar->helpLink()
                                                                : nullptr;
            QCursor::setPos(link ? link->mapToGlobal(link->rect().center()) : QPoint(0, 0));
            delay = 300;
        } else if (verb == QLatin1String("search")) {
            if (auto* vaultTab = qobject_cast<VaultView*>(view->destinationView()))
                vaultTab->searchField()->setText(rest);
        } else if (verb == QLatin1String("folder")) {
            const QString how = rest.section(QLatin1Char(' '), 0, 0);
            if (how == QLatin1String("lost")) {
                testsupport::RecordingBackend::Reply dropped;
                dropped.drop = true;
                permissions.backend.script("POST", "/rest/v1/vault_folders", dropped);
                permissions.backend.script("GET", "/rest/v1/vault_folders", 503,
                                           QJsonObject{{"message", "Service unavailable"}});
            } else {
                permissions.backend.script(
                    "POST", "/rest/v1/vault_folders", 500,
                    QJsonObject{{"message", "Folders cannot be created right now"}});
            }
            if (auto* vaultTab = qobject_cast<VaultView*>(view->destinationView())) {
                vaultTab->newFolderButton()->click();
                if (NewFolderView* sheet = vaultTab->newFolderSheet()) {
                    QTest::keyClicks(sheet->nameField(), rest.section(QLatin1Char(' '), 1));
                    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
                }
            }
            delay = 500;
        } else if (verb == QLatin1String("newfolder")) {
            if (auto* vaultTab = qobject_cast<VaultView*>(view->destinationView()))
                vaultTab->newFolderButton()->click();
        } else if (verb == QLatin1String("menu")) {
            if (auto* vaultTab = qobject_cast<VaultView*>(view->destinationView())) {
                QWidget* at = vaultTab->newFolderButton();
                popUpDeleteMenu(at, at->mapToGlobal(QPoint(0, at->height() + 4)),
                                QStringLiteral("Delete folder"), [] {});
            }
        } else if (verb == QLatin1String("open")) {
            if (auto* vaultTab = qobject_cast<VaultView*>(view->destinationView()))
                vaultTab->setSelectedDocument(vaultTab->viewModel().items().value(rest.toInt()));
        } else if (verb == QLatin1String("chart")) {
            if (auto* dashboard = qobject_cast<DashboardView*>(view->destinationView()))
                dashboard->presentSheet(DashboardView::DashboardSheet::prompts);
        } else if (verb == QLatin1String("expand")) {
            if (auto* dashboard = qobject_cast<DashboardView*>(view->destinationView()))
                if (PromptHistoryListRow* row = dashboard->rows().value(rest.toInt()))
                    row->expandButton()->click();
        } else if (verb == QLatin1String("tag")) {
            if (auto* sheet = window.findChild<AddTemplateView*>())
                QTest::keyClicks(sheet->tagField(), rest + QLatin1Char(' '));
        } else if (verb == QLatin1String("history")) {
            // "history N": the prompt history holds N prompts from now on, one a day.
            QList<PromptHistoryItem> items;
            for (int i = 0; i < rest.toInt(); ++i)
                items.append(
                    prompt(i, QStringLiteral("Draft a polite reminder, take %1").arg(i + 1)));
            history.setHistory(items);
        } else if (verb == QLatin1String("cut")) {
            permissions.backend.setPagesLists(true);
            permissions.backend.setRowCap(3);
            permissions.backend.setIgnoresFilters(true);
            QJsonArray rows;
            for (int i = 0; i < 12; ++i)
                rows.append(PromptHistoryStore::insertRow(
                    prompt(i, QStringLiteral("Prompt number %1 of the history").arg(i + 1)),
                    PermissionRequestFixture::userA));
            permissions.backend.script("GET", "/rest/v1/prompt_history", 200, rows);
            history.load(PermissionRequestFixture::userA);
            delay = 300;
        } else if (verb == QLatin1String("templates") || verb == QLatin1String("documents")) {
            // "templates N", "documents N": the Vault holds N templates or documents from now on
            // (a tab reads them when shown).
            const bool templates = verb == QLatin1String("templates");
            const QStringList topics{
                QStringLiteral("Roadmap"),       QStringLiteral("Brand guide"),
                QStringLiteral("Meeting notes"), QStringLiteral("Budget"),
                QStringLiteral("Research"),      QStringLiteral("Launch plan")};
            QJsonArray rows;
            for (int i = 0; i < rest.toInt(); ++i) {
                VaultDocument d;
                d.id = QUuid::createUuid();
                d.userId = PermissionRequestFixture::userA;
                d.title =
                    i % 3 == 0
                        ? QStringLiteral("Weekly summary for the whole team, with what shipped %1")
                              .arg(i)
                        : QStringLiteral("Template %1").arg(i);
                d.category = VaultCategory::Template;
                if (!templates) {
                    d.title = QStringLiteral("%1 %2").arg(topics[i % topics.size()]).arg(i + 1);
                    d.category = i % 2 ? VaultCategory::Note : VaultCategory::Project;
                }
                if (i % 4 != 3)
                    d.contentText =
                        QStringLiteral("Summarise the week for the team: what shipped, what "
                                       "slipped, and what comes next.\nKeep it under %1 lines.\n"
                                       "Tone: plain.")
                            .arg(i + 5);
                d.createdAt = d.updatedAt = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
                QJsonObject row = d.toJson();
                row.insert(QStringLiteral("id"), d.id.toString(QUuid::WithoutBraces));
                row.insert(QStringLiteral("user_id"), d.userId.toString(QUuid::WithoutBraces));
                rows.append(row);
            }
            permissions.backend.script("GET", "/rest/v1/vault_documents", 200, rows);
            // A write makes the next read go to the backend.
            permissions.backend.script("PATCH", "/rest/v1/vault_documents", 204, QJsonValue());
            vault.renameDocument(QUuid::createUuid(), QStringLiteral("x"));
        } else if (verb == QLatin1String("scroll")) {
            QWidget* page = view->destinationView();
            if (auto* area = page->findChild<QScrollArea*>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() +
                                                    rest.toInt());
        } else if (verb == QLatin1String("request")) {
            // "request [KEY [reason length]]": a hostile request can name a long key and reason.
            const QString key = rest.section(' ', 0, 0);
            const int reasonLength = rest.section(' ', 1, 1).toInt();
            permissions.push(PermissionRequestFixture::row(
                key.isEmpty() ? QStringLiteral("OPENAI_KEY") : key, "pending",
                PermissionRequestFixture::userA,
                reasonLength ? QStringLiteral("deploy ").repeated(reasonLength / 7)
                             : QStringLiteral("To call the API")));
            delay = 400;
        } else if (verb == QLatin1String("deny")) {
            if (auto* card = window.findChild<PermissionAlertCard*>())
                card->denyButton()->click();
            delay = 400;
        } else if (verb == QLatin1String("allow")) {
            // The gallery's keyring holds nothing: Allow shows why it cannot go through.
            if (auto* card = window.findChild<PermissionAlertCard*>())
                card->allowButton()->click();
            delay = 400;
        } else if (verb == QLatin1String("focus")) {
            QApplication::setActiveWindow(&window);
            for (QWidget* w : window.findChildren<QWidget*>()) {
                const auto* button = qobject_cast<QAbstractButton*>(w);
                if (w->isVisible() &&
                    (w->accessibleName() == rest || (button && button->text() == rest))) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
            delay = 300;
        } else if (verb == QLatin1String("key")) {
            QApplication::setActiveWindow(&window);
            const QKeySequence key = QKeySequence::fromString(rest);
            QWidget* focus = QApplication::focusWidget();
            if (!key.isEmpty())
                QTest::keyClick(focus ? focus : &window, key[0].key(), key[0].keyboardModifiers());
            delay = 300;
        } else if (verb == QLatin1String("wait")) {
            delay = rest.toInt();
        } else if (verb == QLatin1String("shot")) {
            QGuiApplication::primaryScreen()->grabWindow(0).save(rest);
        } else if (verb == QLatin1String("strip")) {
            const QString prefix = rest.section(QLatin1Char(' '), 0, 0);
            const int frames = rest.section(QLatin1Char(' '), 1, 1).toInt();
            const int every = rest.section(QLatin1Char(' '), 2, 2).toInt();
            // The window, or a part of it ("strip P N MS x y w h", window coordinates): a smaller
            // picture is taken quicker.
            QRect area = window.frameGeometry();
            if (const QStringList part =
                    rest.section(QLatin1Char(' '), 3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                part.size() == 4)
                area = QRect(window.mapToGlobal(QPoint(part[0].toInt(), part[1].toInt())),
                             QSize(part[2].toInt(), part[3].toInt()));
            // Kept in memory until the last frame: writing each one out would take longer than
            // the time between frames.
            struct Strip
            {
                QElapsedTimer clock;
                QList<QPair<qint64, QImage>> frames;
            };
            auto* timer = new QTimer(&app);
            auto* strip = new Strip;
            strip->clock.start();
            QObject::connect(timer, &QTimer::timeout, &app, [=] {
                strip->frames.append(
                    {strip->clock.elapsed(),
                     QGuiApplication::primaryScreen()
                         ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                         .toImage()});
                if (strip->frames.size() < frames)
                    return;
                timer->stop();
                for (qsizetype i = 0; i < strip->frames.size(); ++i) {
                    std::printf("%s frame %lld at %lld ms\n", qPrintable(prefix),
                                static_cast<long long>(i),
                                static_cast<long long>(strip->frames[i].first));
                    strip->frames[i].second.save(
                        QStringLiteral("%1-%2.png").arg(prefix).arg(i, 3, 10, QLatin1Char('0')));
                }
                std::fflush(stdout);
                delete strip;
            });
            timer->setTimerType(Qt::PreciseTimer);
            timer->start(every);
            delay = 0;
        } else if (verb == QLatin1String("motion")) {
            // "motion P N MS COMMAND": COMMAND runs on an animation clock moved by hand, MS at a
            // time, and the window is taken before each of N steps: frames exactly MS apart in
            // the motion's own time, however busy the machine.
            const QString prefix = rest.section(QLatin1Char(' '), 0, 0);
            const int frames = rest.section(QLatin1Char(' '), 1, 1).toInt();
            const int every = rest.section(QLatin1Char(' '), 2, 2).toInt();
            commands.prepend(rest.section(QLatin1Char(' '), 3));
            auto clock = std::make_shared<testsupport::SteppedTime>();
            takeFrames = [&window, clock, prefix, frames, every] {
                for (int i = 0; i < frames; ++i) {
                    for (int level = 0; level < 12; ++level)
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    window.repaint();
                    const QRect area = window.frameGeometry();
                    QGuiApplication::primaryScreen()
                        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .save(QStringLiteral("%1-%2.png")
                                  .arg(prefix)
                                  .arg(i, 3, 10, QLatin1Char('0')));
                    std::printf("%s frame %d at %d ms\n", qPrintable(prefix), i, i * every);
                    clock->advanceBy(every);
                }
                std::fflush(stdout);
            };
            delay = 0;
        } else if (verb == QLatin1String("quit")) {
            app.quit();
            return;
        }
        if (takeFrames && verb != QLatin1String("motion"))
            std::exchange(takeFrames, {})();
        after(delay);
    };
    after(800);
    return app.exec();
}
