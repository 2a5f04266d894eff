// What a signed-in start reads, and what the screens show when a read fails: the Vault once for
// all its readers, and a failed read told apart from an account with nothing in it.
#include "../../support/FixedBarUser.h"
#include "SignedInWorld.h"

#include "app/ContentView.h"
#include "dashboard/DashboardView.h"
#include "dashboard/ZeredStatCard.h"
#include "design/ModalLayer.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/ChatView.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/WindowManager.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

using namespace zered;
using namespace zered::testsupport;

namespace {

struct Window
{
    SignedInWorld world;
    std::unique_ptr<ContentView> view;

    // beforeWindow runs once the services exist, before the window starts signing in.
    bool open(const std::function<void()>& beforeWindow = {})
    {
        if (!world.start(true))
            return false;
        if (beforeWindow)
            beforeWindow();
        world.client->realtime().setJoinTimeout(std::chrono::seconds(30));
        view = std::make_unique<ContentView>(
            new AuthViewModel(&world.client->auth(), world.history.get(), nullptr), *world.settings,
            world.services());
        view->resize(1100, 720);
        view->show();
        return QTest::qWaitFor(
            [&] { return view->route() == ContentView::Route::AuthenticatedRoot; }, 20000);
    }
    AuthenticatedRootView& root() const
    {
        return *qobject_cast<AuthenticatedRootView*>(view->screen());
    }
    ChatView& chat() const { return root().chatView(); }
};

RecordingBackend::Reply jsonReply(const QJsonArray& rows, bool hold = false)
{
    return RecordingBackend::Reply{200, QJsonDocument(rows).toJson(QJsonDocument::Compact),
                                   "application/json", hold};
}

QStringList labelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget))
            texts.append(label->text());
    return texts;
}

} // namespace

class SignedInLoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        WindowManager::shared().setupPanel(new QWidget);
        qputenv("ZERED_SUPABASE_URL", "http://127.0.0.1:9");
        qputenv("ZERED_SUPABASE_ANON_KEY",
                "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
    }

    void aSignedInStartReadsTheVaultOnce()
    {
        Window window;
        QList<VaultDocument> documents;
        for (int i = 0; i < 12; ++i)
            documents.append(vaultDocument(QStringLiteral("Note %1").arg(i)));
        // Held until every reader has asked: the bar (on the restored session and on its own
        // look-up), the chat's mentions and the Vault tab.
        window.world.documentsReply = jsonReply(documentRows(documents), true);
        FixedBarUser user(SignedInWorld::user);
        std::unique_ptr<ServiceBarVault> barVault;
        std::unique_ptr<DesktopViewModel> bar;
        QVERIFY(window.open([&] {
            barVault = std::make_unique<ServiceBarVault>(*window.world.vault);
            DesktopViewModelServices services;
            services.user = &user;
            services.vault = barVault.get();
            bar = std::make_unique<DesktopViewModel>(services);
            Q_EMIT user.userChanged();
        }));
        window.chat().selectTab(ChatTab::vault);
        VaultView* vault = nullptr;
        QTRY_VERIFY((vault = qobject_cast<VaultView*>(window.chat().destinationView())) &&
                    vault->viewModel().isLoading());

        window.world.backend.releaseHeld();
        QTRY_COMPARE(vault->viewModel().items().size(), 12);
        QTRY_COMPARE(bar->allVaultItems().size(), 12);
        QTRY_COMPARE(window.root().chatViewModel().allVaultDocuments().size(), 12);
        QVERIFY(!bar->isFetchingVaultItems());
        QCOMPARE(window.world.backend.requestsTo("GET", documentsPath).size(), 1);
    }

    // A history read that does not answer holds nothing up: the window comes once the session is
    // known, the dashboard says the history is loading, and the Vault, folders and conversations
    // are read meanwhile. When the answer comes at last, the page shows the list or why not.
    void theStartDoesNotWaitForTheHistory_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("answered at last") << 200;
        QTest::newRow("refused at last") << 500;
    }
    void theStartDoesNotWaitForTheHistory()
    {
        QFETCH(int, status);
        Window window;
        SignedInWorld& world = window.world;
        RecordingBackend::Reply held =
            status == 200 ? jsonReply(historyRows(3, SignedInWorld::user), true)
                          : RecordingBackend::Reply{status, R"({"message":"database unavailable"})",
                                                    "application/json", true};
        world.historyReply = held;
        QVERIFY(window.open());
        DashboardView* dashboard = nullptr;
        QTRY_VERIFY((dashboard = qobject_cast<DashboardView*>(window.chat().destinationView())));
        QVERIFY(world.history->isLoading());
        QVERIFY(dashboard->showsLoading());
        QVERIFY(labelTexts(*dashboard).contains(QStringLiteral("Loading your prompt history…")));
        QVERIFY(!labelTexts(*dashboard).contains(QStringLiteral("No prompts yet")));
        for (ZeredStatCard* card : dashboard->statCards())
            QCOMPARE(card->value(), QStringLiteral("—"));
        // The other reads went out, and came back, while the history is still unanswered.
        QTRY_COMPARE(window.root().chatViewModel().allVaultDocuments().size(), 40);
        QTRY_VERIFY(!world.backend.requestsTo("GET", "/rest/v1/conversations").isEmpty());
        window.chat().selectTab(ChatTab::vault);
        VaultView* vault = nullptr;
        QTRY_VERIFY((vault = qobject_cast<VaultView*>(window.chat().destinationView())) &&
                    vault->content() == VaultView::Content::Results);
        QTRY_VERIFY(!world.backend.requestsTo("GET", foldersPath).isEmpty());
        QVERIFY(world.history->isLoading());

        window.chat().selectTab(ChatTab::dashboard);
        QTRY_VERIFY((dashboard = qobject_cast<DashboardView*>(window.chat().destinationView())));
        world.backend.releaseHeld();
        QTRY_VERIFY(!world.history->isLoading());
        QVERIFY(!dashboard->showsLoading());
        QCOMPARE(dashboard->showsLoadError(), status != 200);
        QCOMPARE(dashboard->rows().size(), status == 200 ? 3 : 0);
        QVERIFY(!labelTexts(*dashboard).contains(QStringLiteral("Loading your prompt history…")));
    }

    void aFailedLoadIsShownAsAnError_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("outcome");
        for (const char* table : {"history", "Vault"})
            for (const char* outcome : {"ok", "too large", "HTTP 500"})
                QTest::addRow("%s, %s", table, outcome) << table << outcome;
    }

    void aFailedLoadIsShownAsAnError()
    {
        QFETCH(QString, table);
        QFETCH(QString, outcome);
        const bool history = table == QLatin1String("history");
        Window window;
        SignedInWorld& world = window.world;
        // The client's answer cap, lowered so that one row can pass it.
        constexpr qint64 cap = 256 * 1024;
        const QString huge(cap, QLatin1Char('x'));
        std::optional<RecordingBackend::Reply> failing;
        if (outcome == QLatin1String("HTTP 500")) {
            failing = RecordingBackend::Reply{500, R"({"message":"database unavailable"})",
                                              "application/json", false};
        } else if (outcome == QLatin1String("too large")) {
            if (history) {
                QJsonArray rows = historyRows(3, SignedInWorld::user);
                QJsonObject row = rows[0].toObject();
                row.insert("generated_prompt", huge);
                rows[0] = row;
                failing = jsonReply(rows);
            } else {
                failing =
                    jsonReply(documentRows({vaultDocument("Huge", VaultCategory::Note, huge)}));
            }
        }
        (history ? world.historyReply : world.documentsReply) = failing;
        QVERIFY(window.open([&] { world.client->setMaxResponseBytes(cap); }));
        const bool fails = failing.has_value();

        if (history) {
            // The window's page comes in a turn after its frame.
            DashboardView* dashboard = nullptr;
            QTRY_VERIFY(
                (dashboard = qobject_cast<DashboardView*>(window.chat().destinationView())));
            // The start does not wait for the history: its outcome comes behind the window.
            QTRY_VERIFY(!world.history->isLoading());
            QCOMPARE(dashboard->showsLoadError(), fails);
            // What the page shows now comes in with the layout's next pass.
            QTRY_VERIFY(
                !labelTexts(*dashboard).contains(QStringLiteral("Loading your prompt history…")));
            QTRY_VERIFY(labelTexts(*dashboard)
                            .contains(fails ? QStringLiteral("Failed to load history")
                                            : QStringLiteral("Prompt history")));
            const QStringList texts = labelTexts(*dashboard);
            QVERIFY2(!texts.contains(QStringLiteral("No prompts yet")),
                     qPrintable(texts.join('|')));
            for (ZeredStatCard* card : dashboard->statCards())
                QVERIFY2(card->value() != QStringLiteral("0") &&
                             !card->value().startsWith(QStringLiteral("0 ")),
                         qPrintable(card->value()));
            if (fails) {
                QVERIFY(texts.contains(QStringLiteral("Failed to load history")));
                QVERIFY(!dashboard->countPill()->isVisible());
            } else {
                QVERIFY(!dashboard->rows().isEmpty());
            }
        } else {
            window.chat().selectTab(ChatTab::vault);
            VaultView* vault = nullptr;
            QTRY_VERIFY((vault = qobject_cast<VaultView*>(window.chat().destinationView())) &&
                        !vault->viewModel().isLoading());
            QCOMPARE(vault->content(),
                     fails ? VaultView::Content::Error : VaultView::Content::Results);
        }
        // ZERED_SHOTS=<folder> keeps a picture of each case, to look at.
        if (const QString shots = qEnvironmentVariable("ZERED_SHOTS"); !shots.isEmpty()) {
            QTest::qWait(1500); // the splash's and the tab's fades, for the picture only
            window.view->grab().save(QDir(shots).filePath(
                QString::fromLatin1(QTest::currentDataTag()).replace(", ", "-").replace(' ', '_') +
                QStringLiteral(".png")));
        }
    }
};

QTEST_MAIN(SignedInLoadTest)
#include "SignedInLoadTest.moc"
