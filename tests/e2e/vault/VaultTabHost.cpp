// A stand-in for the signed-in main window around the Vault tab, for looking at it and taking
// screenshots until the main window hosts the tab: signs a seeded user up on the configured
// backend (ZERED_SUPABASE_URL, ZERED_SUPABASE_ANON_KEY; `eval "$(scripts/localbackend env)"`) and
// shows the tab with the upload banner at the top centre. The add buttons open the add-to-Vault
// sheet, whose imports drive the banner; a saved import reloads the tab, as the main window does.
//
//   zered-vault-tab-host                 interactive
//   zered-vault-tab-host --shots DIR     walks through the states and saves a screenshot of each;
//       with ZERED_LOCALBACKEND_ADMIN_URL and ZERED_LOCALBACKEND_SERVICE_KEY set (the gateway's
//       run/env file), also an import whose answer the gateway drops once the row is stored
#include "../../support/ChatServices.h"
#include "../../support/GatewayFaults.h"
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"
#include "../../support/VaultSeed.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "backend/VaultUploadProgressService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/ZeredStrings.h"
#include "platform/DocumentFilePicker.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "vault/AddVaultItemView.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/FailureNote.h"
#include "vault/FolderFilterPill.h"
#include "vault/NewFolderView.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultGridView.h"
#include "vault/VaultItemSaver.h"
#include "vault/VaultUploadProgressBanner.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>

using namespace zered;
using namespace zered::testsupport;

namespace {

void say(const QString& line)
{
    QTextStream(stdout) << "[VaultTabHost] " << line << Qt::endl;
}

// The window: the tab filling it and the banner over it, as the signed-in root lays them out;
// the add buttons open the add-to-Vault sheet, whose saves reload the tab.
struct Window
{
    QWidget root;
    VaultItemSaver saver;
    VaultView* tab;
    VaultUploadProgressBanner* banner;
    QPointer<AddVaultItemView> sheet;

    Window(const QUuid& user, ChatServices& session, ZeredStrings& strings,
           VaultUploadProgressService& progress, DocumentFilePicker* picker = nullptr)
        : saver(*session.vault, progress)
    {
        root.resize(1180, 860);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        tab = new VaultView(
            user, *session.chat,
            VaultViewServices{session.vault.get(), &strings, session.previewLoader.get()}, &root);
        layout->addWidget(tab);
        banner = new VaultUploadProgressBanner(&progress, &root);
        banner->offerTryAgain(saver);
        ChatViewModel* chat = session.chat.get();
        QObject::connect(&saver, &VaultItemSaver::tryAgainAsked, &root,
                         [chat] { chat->setIsShowingAddVaultItem(true); });
        VaultService* vault = session.vault.get();
        QObject::connect(chat, &ChatViewModel::isShowingAddVaultItemChanged, &root,
                         [this, user, chat, vault, picker] {
                             if (!chat->isShowingAddVaultItem() || sheet)
                                 return;
                             sheet = new AddVaultItemView(
                                 user, chat->preferredVaultCategory(), &root,
                                 [chat](const VaultDocument&) {
                                     chat->setVaultSaveCount(chat->vaultSaveCount() + 1);
                                 },
                                 [this, chat] {
                                     sheet->deleteLater();
                                     chat->setIsShowingAddVaultItem(false);
                                 },
                                 &root, AddVaultItemServices{vault, &saver, picker});
                             sheet->show();
                             banner->raise();
                         });
    }
};

// A chooser that answers with one prepared file.
struct FixedPicker final : DocumentFilePicker
{
    QString path;
    std::optional<QString> pickDocument(QWidget*) override { return path; }
};

QString writePdf(const QString& path)
{
    QPdfWriter pdf(path);
    QPainter p(&pdf);
    p.drawText(QRect(0, 0, 4000, 400), QStringLiteral("Research interview notes, Café Central"));
    return path;
}

bool settle(const std::function<bool()>& done, int ms = 15000)
{
    return QTest::qWaitFor(done, ms);
}

// `count` notes of `user`, an hour apart, newest first, as the documents' table answers them.
QJsonArray noteRows(const QUuid& user, int count)
{
    const QDateTime newest(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        VaultDocument d;
        d.id = QUuid::createUuid();
        d.userId = user;
        d.title = QStringLiteral("Meeting notes %1").arg(i + 1);
        d.category = VaultCategory::Note;
        d.contentText = QStringLiteral("Decisions, owners and the next steps of the meeting.");
        d.createdAt = d.updatedAt = newest.addSecs(-3600 * i);
        QJsonObject row = d.toJson();
        row.insert(QStringLiteral("id"), d.id.toString(QUuid::WithoutBraces));
        row.insert(QStringLiteral("user_id"), user.toString(QUuid::WithoutBraces));
        rows.append(row);
    }
    return rows;
}

// `count` folders of `user`, a minute apart, oldest first.
QJsonArray folderRows(const QUuid& user, int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(
            QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {"user_id", user.toString(QUuid::WithoutBraces)},
                        {"name", QStringLiteral("Client %1").arg(i + 1)},
                        {"parent_id", QJsonValue::Null},
                        {"created_at",
                         QStringLiteral("2026-04-02T10:%1:00Z").arg(i, 2, 10, QLatin1Char('0'))}});
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Fonts::registerBundledFonts();
    const QStringList args = app.arguments();
    const int shotsAt = int(args.indexOf(QStringLiteral("--shots")));
    const QString shots = shotsAt > 0 && shotsAt + 1 < args.size() ? args[shotsAt + 1] : QString();

    const QUrl url(qEnvironmentVariable("ZERED_SUPABASE_URL"));
    const QString anonKey = qEnvironmentVariable("ZERED_SUPABASE_ANON_KEY");
    if (url.isEmpty() || anonKey.isEmpty()) {
        std::fprintf(
            stderr,
            "set ZERED_SUPABASE_URL and ZERED_SUPABASE_ANON_KEY (scripts/localbackend env)\n");
        return 2;
    }
    const std::optional<VaultSeed> seed = VaultSeed::create(url, anonKey);
    if (!seed)
        return 1;
    say(QStringLiteral("signed up %1 (password \"%2\")").arg(seed->email, seed->password));
    const QUuid user = QUuid::fromString(seed->userId);

    QTemporaryDir dir;
    Settings settings(
        std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
    ZeredStrings strings(settings);
    VaultUploadProgressService progress;
    ChatServices session(
        signedInClient(url, anonKey, user, seed->accessToken, seed->refreshToken, seed->email));
    FixedPicker picker;
    picker.path = writePdf(dir.filePath(QStringLiteral("Research interview notes.pdf")));
    Window window(user, session, strings, progress, &picker);
    VaultView& tab = *window.tab;
    window.root.show();
    if (!settle([&] { return !tab.viewModel().isLoading() && tab.folders().size() == 3; }))
        return 1;
    if (shots.isEmpty())
        return app.exec();

    QDir().mkpath(shots);
    int number = 0;
    const auto shoot = [&](const QString& name) {
        QTest::qWait(450); // springs and fades settle
        const QString path = QDir(shots).filePath(
            QStringLiteral("%1-%2.png").arg(++number, 2, 10, QLatin1Char('0')).arg(name));
        window.root.grab().save(path);
        say(QStringLiteral("shot %1").arg(path));
    };

    shoot("results");
    QTest::keyClicks(tab.searchField(), "interview");
    shoot("search-narrows");
    tab.searchField()->clear();
    QTest::keyClicks(tab.searchField(), "zebra");
    shoot("no-results");
    tab.clearButton()->click();
    tab.folderPills()[1]->click();
    shoot("folder-work");
    tab.folderPills()[0]->click();
    tab.newFolderButton()->click();
    shoot("new-folder-empty");
    QTest::keyClicks(tab.newFolderSheet()->nameField(), "Archive");
    shoot("new-folder-named");
    QTest::keyClicks(tab.newFolderSheet()->nameField(), " R&D");
    QTest::keyClick(tab.newFolderSheet()->nameField(), Qt::Key_Return);
    settle([&] { return tab.folders().size() == 4; });
    shoot("folder-created");
    // The context menus, on the screen (they are windows of their own).
    const auto shootScreen = [&](const QString& name) {
        QTest::qWait(450);
        const QString path = QDir(shots).filePath(
            QStringLiteral("%1-%2.png").arg(++number, 2, 10, QLatin1Char('0')).arg(name));
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        say(QStringLiteral("shot %1").arg(path));
    };
    FolderFilterPill* made = tab.folderPills().constLast();
    Q_EMIT made->customContextMenuRequested(made->rect().center());
    shootScreen("folder-menu");
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    const QRect firstCard = tab.grid()->visualRect(tab.grid()->gridModel()->index(0));
    QContextMenuEvent cardMenu(QContextMenuEvent::Mouse, firstCard.center(),
                               tab.grid()->viewport()->mapToGlobal(firstCard.center()));
    QApplication::sendEvent(tab.grid()->viewport(), &cardMenu);
    shootScreen("card-menu");
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    tab.deleteFolder(tab.folders().constLast());
    settle([&] { return tab.folders().size() == 3; });
    tab.scrollArea()->verticalScrollBar()->setValue(
        tab.scrollArea()->verticalScrollBar()->maximum());
    shoot("scrolled-to-end");
    tab.scrollArea()->verticalScrollBar()->setValue(0);

    // The banner through an import, and a failure.
    progress.begin(
        QStringLiteral("Research interview notes — Café Central, June 2026, full transcript.pdf"));
    shoot("banner-uploading");
    progress.setStep(VaultUploadStep::processing());
    shoot("banner-processing");
    progress.setStep(VaultUploadStep::ready());
    QTest::qWait(120);
    shoot("banner-ready-bounce");
    shoot("banner-ready");
    progress.begin(QStringLiteral("Quarterly report.docx"));
    progress.setStep(VaultUploadStep::failed(QStringLiteral("Upload failed")));
    shoot("banner-failed");
    progress.begin(QStringLiteral("Quarterly report.docx"));
    progress.setStep(
        VaultUploadStep::unconfirmed(QStringLiteral("Connection lost: it may have been added")));
    shoot("banner-unconfirmed");
    progress.scheduleAutoDismiss(0);
    settle([&] { return window.banner->isHidden(); });

    // A refused import (a file over the size limit) offers "Try again", which opens the sheet
    // again with what was typed.
    {
        const QString big = dir.filePath(QStringLiteral("Scanned archive.pdf"));
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        file.write("%PDF-1.4\n");
        file.resize(qint64(51) * 1024 * 1024);
        file.close();
        const QString small = picker.path;
        picker.path = big;
        session.chat->setIsShowingAddVaultItem(true);
        settle([&] { return !window.sheet.isNull(); });
        window.sheet->openFilePanel();
        QTest::keyClicks(window.sheet->tagField(), "scans");
        window.sheet->commitTagInput();
        window.sheet->saveItem();
        settle([&] {
            return window.banner->tryAgainButton() && window.banner->tryAgainButton()->isVisible();
        });
        shoot("banner-refused-try-again");
        window.banner->tryAgainButton()->click();
        settle([&] { return !window.sheet.isNull(); });
        shoot("sheet-filled-again");
        window.sheet->cancelButton()->click();
        settle([&] { return window.sheet.isNull(); });
        picker.path = small;
        progress.scheduleAutoDismiss(0);
        settle([&] { return window.banner->isHidden(); });
    }

    // French.
    strings.setLanguage("fr");
    shoot("results-fr");
    QTest::keyClicks(tab.searchField(), "zebra");
    shoot("no-results-fr");
    tab.clearButton()->click();
    strings.setLanguage("en");

    // A card opens its panel, in front of the whole tab; a rename reaches the card below.
    const auto cardCentre = [&](int row) {
        return tab.grid()->visualRect(tab.grid()->gridModel()->index(row)).center();
    };
    QTest::mouseClick(tab.grid()->viewport(), Qt::LeftButton, {}, cardCentre(0));
    for (int frame = 1; frame <= 5; ++frame) {
        QTest::qWait(50);
        window.root.grab().save(QDir(shots).filePath(QStringLiteral("%1-panel-rising-%2.png")
                                                         .arg(number + 1, 2, 10, QLatin1Char('0'))
                                                         .arg(frame)));
    }
    ++number;
    shoot("panel-open");
    if (VaultDocumentDetailView* panel = tab.detailPanel()) {
        panel->startTitleEdit();
        panel->setEditedTitle(panel->document().title + QStringLiteral(" (read)"));
        panel->commitTitleEdit();
        shoot("panel-renamed");
        strings.setLanguage("fr");
        shoot("panel-fr");
        strings.setLanguage("en");
        // A title typed, then the panel left with a click beside it: the title is there again
        // at the document's next opening.
        panel->startTitleEdit();
        panel->setEditedTitle(panel->document().title + QStringLiteral(" — draft"));
        QTest::mouseClick(panel, Qt::LeftButton, {},
                          QPoint(panel->cardGeometry().left() / 2, panel->height() / 2));
        settle([&] { return !tab.detailPanel(); });
        QTest::mouseClick(tab.grid()->viewport(), Qt::LeftButton, {}, cardCentre(0));
        shoot("panel-edit-kept");
        panel = tab.detailPanel();
    }
    if (VaultDocumentDetailView* panel = tab.detailPanel()) {
        // The window at the screen's right edge: the folder menu opens on the other side of
        // "Change", whole on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint home = window.root.pos();
        window.root.move(screen.right() + 1 - window.root.frameGeometry().width(), home.y());
        QTest::qWait(300);
        panel->changeFolderButton()->click();
        shootScreen("panel-folder-menu-right-edge");
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
        window.root.move(home);
        panel->setEditedTitle(panel->document().title);
        panel->commitTitleEdit();
        panel->closeButton()->click();
    }
    shoot("panel-closed-renamed-card");

    // A document deleted elsewhere while its panel is open: the save is told, what was typed
    // stays in the panel, and the card leaves the grid behind it.
    QTest::mouseClick(tab.grid()->viewport(), Qt::LeftButton, {}, cardCentre(1));
    if (VaultDocumentDetailView* panel = tab.detailPanel()) {
        ChatServices elsewhere(
            signedInClient(url, anonKey, user, seed->accessToken, seed->refreshToken, seed->email));
        awaitTask(elsewhere.vault->deleteDocument(panel->document().id, std::nullopt));
        panel->startTitleEdit();
        panel->setEditedTitle(panel->document().title + QStringLiteral(", edited"));
        panel->commitTitleEdit();
        settle([&] { return !panel->notStoredText().isEmpty(); });
        shoot("panel-document-gone");
        strings.setLanguage("fr");
        shoot("panel-document-gone-fr");
        strings.setLanguage("en");
        panel->closeButton()->click();
        shoot("document-gone-grid");
    }

    // An import through the add-to-Vault sheet: the banner runs to ready and the tab reloads.
    const auto import = [&](const QString& name, bool everyStep) {
        const int before = int(tab.viewModel().items().size());
        tab.addButton()->click();
        if (everyStep)
            shoot("add-sheet");
        if (window.sheet) {
            window.sheet->handleSelectedFiles({QUrl::fromLocalFile(picker.path)});
            if (everyStep)
                shoot("add-sheet-file");
            window.sheet->saveItem();
            if (everyStep) {
                QTest::qWait(150);
                window.root.grab().save(
                    QDir(shots).filePath(QStringLiteral("%1-import-uploading.png")
                                             .arg(++number, 2, 10, QLatin1Char('0'))));
            }
            settle([&] { return progress.step() == VaultUploadStep::ready(); });
            shoot(name + "-ready");
            settle([&] { return tab.viewModel().items().size() == before + 1; });
            say(QStringLiteral("%1: %2 items, then %3")
                    .arg(name)
                    .arg(before)
                    .arg(tab.viewModel().items().size()));
            shoot(name + "-reloaded");
        }
        progress.scheduleAutoDismiss(0);
        settle([&] { return window.banner->isHidden(); });
    };
    import("import", true);
    // The same with its answer lost: the gateway stores the row, then closes the connection
    // without a word. The document is read back, and added all the same.
    if (scriptGatewayFault(user, "POST", QStringLiteral("/rest/v1/vault_documents"),
                           QJsonObject{{"fault", "drop"}}))
        import("import-answer-lost", false);

    // Writes whose answer the gateway loses, replaces or refuses, each told where the user looks.
    const QString documentsPath = QStringLiteral("/rest/v1/vault_documents");
    const QJsonObject drop{{"fault", "drop"}};
    // Stored, and answered 409 all the same (as when an intermediary sent it twice): read back,
    // it is added.
    if (scriptGatewayFault(
            user, "POST", documentsPath,
            QJsonObject{{"fault", "replace"},
                        {"reply", QJsonObject{{"status", 409},
                                              {"body", QJsonObject{{"code", "23505"},
                                                                   {"message",
                                                                    "duplicate key value violates "
                                                                    "unique constraint"}}}}}}))
        import("import-conflict-stored", false);
    if (!tab.viewModel().items().isEmpty() &&
        scriptGatewayFault(
            user, "DELETE", documentsPath,
            QJsonObject{
                {"fault", "refuse"},
                {"reply", QJsonObject{{"status", 503},
                                      {"body", QJsonObject{{"message", "Service "
                                                                       "Unavailable"}}}}}})) {
        const VaultDocument first = tab.viewModel().items().constFirst();
        awaitTask(tab.deleteDocument(first));
        shoot("delete-refused");
        // Lost once the server deleted it: read back, gone, and told as any delete.
        scriptGatewayFault(user, "DELETE", documentsPath, drop);
        awaitTask(tab.deleteDocument(first));
        say(QStringLiteral("delete-answer-lost: listed %1").arg(tab.viewModel().items().size()));
        shoot("delete-answer-lost");
    }
    if (!tab.viewModel().items().isEmpty()) {
        // A rename whose answer is lost and whose row cannot be read either: not confirmed, the
        // typed title kept to send again.
        tab.setSelectedDocument(tab.viewModel().items().constFirst());
        if (VaultDocumentDetailView* panel = tab.detailPanel()) {
            scriptGatewayFault(user, "PATCH", documentsPath, drop);
            scriptGatewayFault(user, "GET", documentsPath, drop);
            panel->startTitleEdit();
            panel->setEditedTitle(panel->document().title + QStringLiteral(" (renamed offline)"));
            panel->commitTitleEdit();
            settle([&] { return !panel->notStoredText().isEmpty(); });
            QTest::qWait(300);
            shoot("rename-not-confirmed");
            panel->closeButton()->click();
            settle([&] { return !tab.detailPanel(); });
        }
    }

    // Another user with an empty Vault, then a backend that fails and one that is slow.
    {
        const std::optional<VaultSeed> empty =
            VaultSeed::create(url, anonKey, QStringLiteral("empty"));
        if (!empty)
            return 1;
        // No rows at all: a signed-up user that seeding did not touch is made by removing its rows.
        ChatServices other(signedInClient(url, anonKey, QUuid::fromString(empty->userId),
                                          empty->accessToken, empty->refreshToken, empty->email));
        for (const QUuid& id : empty->documentIds)
            awaitTask(other.vault->deleteDocument(id, std::nullopt));
        awaitTask(other.vault->deleteDocument(empty->templateId, std::nullopt));
        Window emptyWindow(QUuid::fromString(empty->userId), other, strings, progress);
        emptyWindow.root.show();
        settle([&] {
            return !emptyWindow.tab->viewModel().isLoading() &&
                   !emptyWindow.tab->folders().isEmpty();
        });
        QTest::qWait(450);
        emptyWindow.root.grab().save(QDir(shots).filePath(
            QStringLiteral("%1-empty-vault.png").arg(++number, 2, 10, QLatin1Char('0'))));
        strings.setLanguage("fr");
        QTest::qWait(100);
        emptyWindow.root.grab().save(QDir(shots).filePath(
            QStringLiteral("%1-empty-vault-fr.png").arg(++number, 2, 10, QLatin1Char('0'))));
        strings.setLanguage("en");
    }
    {
        RecordingBackend slow;
        slow.start();
        slow.script("GET", "/rest/v1/vault_documents",
                    RecordingBackend::Reply{200, "[]", "application/json", true});
        slow.script("GET", "/rest/v1/vault_folders", 200, QJsonArray{});
        ChatServices held(std::make_unique<SupabaseClient>(slow.url(), anonKey,
                                                           std::make_unique<MemorySessionStore>()));
        Window loading(user, held, strings, progress);
        loading.root.show();
        QTest::qWait(450);
        loading.root.grab().save(QDir(shots).filePath(
            QStringLiteral("%1-loading.png").arg(++number, 2, 10, QLatin1Char('0'))));
        slow.releaseHeld();

        RecordingBackend failing;
        failing.start();
        failing.script("GET", "/rest/v1/vault_documents", 503,
                       QJsonObject{{"message", "The service is unavailable."}});
        failing.script("GET", "/rest/v1/vault_folders", 503,
                       QJsonObject{{"message", "The service is unavailable."}});
        ChatServices broken(std::make_unique<SupabaseClient>(
            failing.url(), anonKey, std::make_unique<MemorySessionStore>()));
        Window error(user, broken, strings, progress, &picker);
        error.root.show();
        settle([&] { return error.tab->content() == VaultView::Content::Error; });
        QTest::qWait(450);
        error.root.grab().save(QDir(shots).filePath(
            QStringLiteral("%1-load-error.png").arg(++number, 2, 10, QLatin1Char('0'))));
        // An import that the backend refuses: the banner ends on the failed step's message.
        error.tab->addButton()->click();
        if (error.sheet) {
            error.sheet->handleSelectedFiles({QUrl::fromLocalFile(picker.path)});
            error.sheet->saveItem();
            settle([&] { return progress.step().kind() == VaultUploadStep::Kind::Failed; });
            QTest::qWait(450);
            error.root.grab().save(QDir(shots).filePath(
                QStringLiteral("%1-import-failed.png").arg(++number, 2, 10, QLatin1Char('0'))));
        }
    }
    {
        // A server that does not read the paging filter answers the first page again at every
        // page: the tab shows the documents read and says, over them, that others are missing;
        // a folder read refused is told under the folder row.
        progress.scheduleAutoDismiss(0);
        RecordingBackend partial;
        partial.setPagesLists(true);
        partial.setRowCap(3);
        partial.setIgnoresFilters(true);
        partial.start();
        partial.script("GET", "/rest/v1/vault_documents", 200, noteRows(user, 10));
        partial.script("GET", "/rest/v1/vault_folders", 503,
                       QJsonObject{{"message", "The service is unavailable."}});
        ChatServices cut(std::make_unique<SupabaseClient>(partial.url(), anonKey,
                                                          std::make_unique<MemorySessionStore>()));
        Window told(user, cut, strings, progress);
        told.root.show();
        settle([&] {
            return told.tab->readNote()->isVisible() && told.tab->folderNote()->isVisible() &&
                   told.banner->isHidden();
        });
        QTest::qWait(450);
        told.root.grab().save(
            QDir(shots).filePath(QStringLiteral("%1-short-read-folders-failed.png")
                                     .arg(++number, 2, 10, QLatin1Char('0'))));
        strings.setLanguage("fr");
        QTest::qWait(200);
        told.root.grab().save(
            QDir(shots).filePath(QStringLiteral("%1-short-read-folders-failed-fr.png")
                                     .arg(++number, 2, 10, QLatin1Char('0'))));
        strings.setLanguage("en");

        // The same server with few documents and many folders: the folder row says it holds the
        // first ones only.
        RecordingBackend partialFolders;
        partialFolders.setPagesLists(true);
        partialFolders.setRowCap(3);
        partialFolders.setIgnoresFilters(true);
        partialFolders.start();
        partialFolders.script("GET", "/rest/v1/vault_documents", 200, noteRows(user, 2));
        partialFolders.script("GET", "/rest/v1/vault_folders", 200, folderRows(user, 8));
        ChatServices cutFolders(std::make_unique<SupabaseClient>(
            partialFolders.url(), anonKey, std::make_unique<MemorySessionStore>()));
        Window toldFolders(user, cutFolders, strings, progress);
        toldFolders.root.show();
        settle([&] { return toldFolders.tab->folderNote()->isVisible(); });
        QTest::qWait(450);
        toldFolders.root.grab().save(QDir(shots).filePath(
            QStringLiteral("%1-folders-short-read.png").arg(++number, 2, 10, QLatin1Char('0'))));
    }
    say(QStringLiteral("done"));
    return 0;
}
