// A stand-in for the signed-in main window around the Vault tab, for looking at it and taking
// screenshots until the main window hosts the tab: signs a seeded user up on the configured
// backend (ZERED_SUPABASE_URL, ZERED_SUPABASE_ANON_KEY; `eval "$(scripts/localbackend env)"`) and
// shows the tab with the upload banner at the top centre. The add button drives the upload
// banner through an import's steps.
//
//   zered-vault-tab-host                 interactive
//   zered-vault-tab-host --shots DIR     walks through the states and saves a screenshot of each
#include "../../support/ChatServices.h"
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
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "vault/FolderFilterPill.h"
#include "vault/NewFolderView.h"
#include "vault/VaultGridView.h"
#include "vault/VaultUploadProgressBanner.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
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

// The window: the tab filling it and the banner over it, as the signed-in root lays them out.
struct Window
{
    QWidget root;
    VaultView* tab;
    VaultUploadProgressBanner* banner;

    Window(const QUuid& user, ChatServices& session, ZeredStrings& strings, VaultUploadProgressService& progress)
    {
        root.resize(1180, 860);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        tab = new VaultView(user, *session.chat, VaultViewServices{session.vault.get(), &strings}, &root);
        layout->addWidget(tab);
        banner = new VaultUploadProgressBanner(&progress, &root);
    }
};

bool settle(const std::function<bool()>& done, int ms = 15000)
{
    return QTest::qWaitFor(done, ms);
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
        std::fprintf(stderr, "set ZERED_SUPABASE_URL and ZERED_SUPABASE_ANON_KEY (scripts/localbackend env)\n");
        return 2;
    }
    const std::optional<VaultSeed> seed = VaultSeed::create(url, anonKey);
    if (!seed)
        return 1;
    say(QStringLiteral("signed up %1 (password \"%2\")").arg(seed->email, seed->password));
    const QUuid user = QUuid::fromString(seed->userId);

    QTemporaryDir dir;
    Settings settings(std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
    ZeredStrings strings(settings);
    VaultUploadProgressService progress;
    ChatServices session(signedInClient(url, anonKey, user, seed->accessToken, seed->refreshToken, seed->email));
    Window window(user, session, strings, progress);
    VaultView& tab = *window.tab;
    // The import sheet's stand-in: the add buttons run an import's steps on the banner.
    QObject::connect(session.chat.get(), &ChatViewModel::isShowingAddVaultItemChanged, &app, [&] {
        if (!session.chat->isShowingAddVaultItem())
            return;
        session.chat->setIsShowingAddVaultItem(false);
        progress.begin(QStringLiteral("Research interview notes — Café Central.pdf"));
        QTimer::singleShot(1200, &app, [&] { progress.setStep(VaultUploadStep::processing()); });
        QTimer::singleShot(2600, &app, [&] {
            progress.setStep(VaultUploadStep::ready());
            progress.scheduleAutoDismiss(4);
        });
    });
    window.root.show();
    if (!settle([&] { return !tab.viewModel().isLoading() && tab.folders().size() == 3; }))
        return 1;
    if (shots.isEmpty())
        return app.exec();

    QDir().mkpath(shots);
    int number = 0;
    const auto shoot = [&](const QString& name) {
        QTest::qWait(450); // springs and fades settle
        const QString path = QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(++number, 2, 10, QLatin1Char('0')).arg(name));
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
    QTest::keyClick(tab.newFolderSheet()->nameField(), Qt::Key_Return);
    settle([&] { return tab.folders().size() == 4; });
    shoot("folder-created");
    tab.deleteFolder(tab.folders().constLast());
    settle([&] { return tab.folders().size() == 3; });
    tab.scrollArea()->verticalScrollBar()->setValue(tab.scrollArea()->verticalScrollBar()->maximum());
    shoot("scrolled-to-end");
    tab.scrollArea()->verticalScrollBar()->setValue(0);

    // The banner through an import, and a failure.
    progress.begin(QStringLiteral("Research interview notes — Café Central, June 2026, full transcript.pdf"));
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
    progress.scheduleAutoDismiss(0);
    settle([&] { return window.banner->isHidden(); });

    // French.
    strings.setLanguage("fr");
    shoot("results-fr");
    QTest::keyClicks(tab.searchField(), "zebra");
    shoot("no-results-fr");
    tab.clearButton()->click();
    strings.setLanguage("en");

    // Another user with an empty Vault, then a backend that fails and one that is slow.
    {
        const std::optional<VaultSeed> empty = VaultSeed::create(url, anonKey, QStringLiteral("empty"));
        if (!empty)
            return 1;
        // No rows at all: a signed-up user that seeding did not touch is made by removing its rows.
        ChatServices other(signedInClient(url, anonKey, QUuid::fromString(empty->userId), empty->accessToken,
                                          empty->refreshToken, empty->email));
        for (const QUuid& id : empty->documentIds)
            awaitTask(other.vault->deleteDocument(id, std::nullopt));
        awaitTask(other.vault->deleteDocument(empty->templateId, std::nullopt));
        Window emptyWindow(QUuid::fromString(empty->userId), other, strings, progress);
        emptyWindow.root.show();
        settle([&] { return !emptyWindow.tab->viewModel().isLoading() && !emptyWindow.tab->folders().isEmpty(); });
        QTest::qWait(450);
        emptyWindow.root.grab().save(QDir(shots).filePath(QStringLiteral("%1-empty-vault.png").arg(++number, 2, 10, QLatin1Char('0'))));
        strings.setLanguage("fr");
        QTest::qWait(100);
        emptyWindow.root.grab().save(QDir(shots).filePath(QStringLiteral("%1-empty-vault-fr.png").arg(++number, 2, 10, QLatin1Char('0'))));
        strings.setLanguage("en");
    }
    {
        RecordingBackend slow;
        slow.start();
        slow.script("GET", "/rest/v1/vault_documents", RecordingBackend::Reply{200, "[]", "application/json", true});
        slow.script("GET", "/rest/v1/vault_folders", 200, QJsonArray{});
        ChatServices held(std::make_unique<SupabaseClient>(slow.url(), anonKey, std::make_unique<MemorySessionStore>()));
        Window loading(user, held, strings, progress);
        loading.root.show();
        QTest::qWait(450);
        loading.root.grab().save(QDir(shots).filePath(QStringLiteral("%1-loading.png").arg(++number, 2, 10, QLatin1Char('0'))));
        slow.releaseHeld();

        RecordingBackend failing;
        failing.start();
        failing.script("GET", "/rest/v1/vault_documents", 503, QJsonObject{{"message", "The service is unavailable."}});
        failing.script("GET", "/rest/v1/vault_folders", 503, QJsonObject{{"message", "The service is unavailable."}});
        ChatServices broken(std::make_unique<SupabaseClient>(failing.url(), anonKey, std::make_unique<MemorySessionStore>()));
        Window error(user, broken, strings, progress);
        error.root.show();
        settle([&] { return error.tab->content() == VaultView::Content::Error; });
        QTest::qWait(450);
        error.root.grab().save(QDir(shots).filePath(QStringLiteral("%1-load-error.png").arg(++number, 2, 10, QLatin1Char('0'))));
    }
    say(QStringLiteral("done"));
    return 0;
}
