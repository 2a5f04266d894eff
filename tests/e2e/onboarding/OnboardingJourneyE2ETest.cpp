// A new user through the whole onboarding in a real window on the X server that
// scripts/with-desktop provides, against the local backend, clicking and typing as a person
// does: role, whom-for, tools, pain points, a PDF chosen with "Browse files" in the file dialog,
// the context revealed, a first intent typed in the bar and sent, the prompt shown and on the
// clipboard, the sliders dragged, "Start using Zered →"; then the access request the workflow made
// meanwhile, waiting in the main window while the bar has the keyboard, the flag and the profile
// row. A second user takes the no-document road against a workflow that fails three times.
//
// ZERED_E2E_SHOTS=<folder> keeps a screenshot of every page on the way.
#include "../../integration/localbackend/GatewayClient.h"
#include "../../support/FixedBarUser.h"
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"

#include "app/ContentView.h"
#include "app/OnboardingGateView.h"
#include "backend/VaultService.h"
#include "conversation/PermissionAlertCard.h"
#include "conversation/PermissionAlertModifier.h"
#include "design/Fonts.h"
#include "design/InputHold.h"
#include "mainwindow/AuthViewModel.h"
#include "onboarding/OBAnalysisViews.h"
#include "onboarding/OBBranchQuestionPage.h"
#include "onboarding/OnboardingBranch1.h"
#include "onboarding/OnboardingBranch2.h"
#include "onboarding/OnboardingBranch3.h"
#include "onboarding/OnboardingCalculator.h"
#include "onboarding/OnboardingDone.h"
#include "onboarding/OnboardingPainPoints.h"
#include "onboarding/OnboardingPromptBuild.h"
#include "onboarding/OnboardingRoleSelect.h"
#include "onboarding/OnboardingVaultDrag.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingViewModel.h"
#include "onboarding/OnboardingWelcome.h"
#include "platform/AppConfig.h"
#include "platform/OnboardingFlag.h"
#include "platform/PdfChooser.h"
#include "platform/Settings.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/PromptFailureLine.h"
#include "promptbar/WindowManager.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using namespace std::chrono_literals;
using zered::testsupport::GatewayClient;
using zered::testsupport::LocalBackendEnv;
using zered::testsupport::TestUser;
using Route = zered::ContentView::Route;

namespace {

// Reads the pages of an onboarding screen as they come.
struct Pages
{
    OnboardingView* view = nullptr;

    OnboardingViewModel& vm() { return view->viewModel(); }
    template <typename Page>
    Page* page()
    {
        Page* p = nullptr;
        // A page shows once the change of page has run.
        if (!QTest::qWaitFor(
                [&] {
                    return (p = qobject_cast<Page*>(view->currentPage())) &&
                           !view->isTransitioning();
                },
                3000))
            return nullptr;
        return p;
    }
    void shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZERED_E2E_SHOTS");
        if (folder.isEmpty())
            return;
        QTest::qWait(120);
        view->screen()
            ->grabWindow(view->window()->winId())
            .save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

// One user's onboarding screen on live services against the local backend.
struct Journey
{
    TestUser user;
    QUuid userId;
    QTemporaryDir dir;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<Settings> settings;
    QNetworkAccessManager network;
    FileDialogPdfChooser chooser;
    std::unique_ptr<testsupport::FixedBarUser> barUser;
    std::unique_ptr<OnboardingView> view;
    int completions = 0;

    Journey(GatewayClient& gateway, const char* tag)
    {
        const LocalBackendEnv& env = gateway.env();
        user = gateway.signUp(tag);
        userId = QUuid::fromString(user.id);
        client = testsupport::signedInClient(QUrl(env.supabaseUrl()), env.anonKey(), userId,
                                             user.accessToken, user.refreshToken, user.email);
        vault = std::make_unique<VaultService>(*client, QUrl(env.treeIndexWebhookUrl()));
        settings = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
        barUser = std::make_unique<testsupport::FixedBarUser>(userId);
        OnboardingServices services;
        services.settings = settings.get();
        services.client = client.get();
        services.vault = vault.get();
        services.chooser = &chooser;
        services.network = &network;
        services.promptWebhookUrl = QUrl(env.promptWebhookUrl());
        services.analysisUrl = client->url(QStringLiteral("/functions/v1/analyze-document"));
        services.anonKey = env.anonKey();
        auto flow = [this](OnboardingViewModel& vm, QObject* parent) {
            DesktopViewModelServices bar = DesktopViewModelServices::live();
            bar.user = barUser.get();
            bar.paster = &OnboardingPromptFlow::deliver();
            bar.history = nullptr;
            bar.vault = nullptr; // the shared client holds no session here
            bar.settings = settings.get();
            return new OnboardingPromptFlow(vm, bar, OnboardingPromptFlow::Delays{}, parent);
        };
        view = std::make_unique<OnboardingView>(
            userId, [this] { ++completions; }, services, flow);
        view->resize(1100, 720);
        view->show();
        view->activateWindow();
    }
    Pages pages() { return Pages{view.get()}; }
};

// A page still fading in takes no clicks: a person clicks once it is in place.
bool held(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (Transition::holdsInput(widget))
            return true;
    return false;
}

void click(QWidget* widget)
{
    QVERIFY(widget && widget->isVisible());
    QTRY_VERIFY(!held(widget));
    QTest::mouseMove(widget);
    QTest::qWait(60);
    QTest::mouseClick(widget, Qt::LeftButton);
}

QString writePdf(const QString& path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    painter.drawText(
        QRect(0, 0, writer.width(), writer.height() / 4), Qt::TextWordWrap,
        QStringLiteral(
            "Acme client brief. The spring launch of the new pricing page. Our revenue "
            "and invoice tracking, budget and accounting; the budget must stay under 10k."));
    return path;
}

// Types the path into the file dialog that "Browse files" opens, and confirms it.
void answerFileDialog(const QString& path)
{
    QTimer::singleShot(300, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return answerFileDialog(path);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        field = field ? field : dialog->findChild<QLineEdit*>();
        field->setFocus();
        QTest::keyClicks(field, path);
        QTest::keyClick(field, Qt::Key_Return);
    });
}

void dragSlider(QSlider* slider, qreal fromFraction, qreal toFraction)
{
    const int y = slider->height() / 2;
    const QPoint from(int(10 + (slider->width() - 20) * fromFraction), y);
    const QPoint to(int(10 + (slider->width() - 20) * toFraction), y);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 8,
                         slider->mapToGlobal(from + (to - from) * i / 8), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QTest::qWait(15);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
}

// Through the first pages with the same answers.
void answerTheQuestions(Pages j)
{
    auto* welcome = j.page<OnboardingWelcome>();
    QVERIFY(welcome);
    j.shot(QStringLiteral("01-welcome"));
    click(welcome->startButton());
    auto* roles = j.page<OnboardingRoleSelect>();
    QVERIFY(roles);
    QTest::mouseMove(roles->cards()[2]);
    j.shot(QStringLiteral("02-role-hover"));
    click(roles->cards()[2]); // Freelancer
    auto* whom = j.page<OnboardingBranch1>();
    QVERIFY(whom);
    j.shot(QStringLiteral("03-whom-for"));
    click(whom->cards()[1]); // multiple clients
    auto* tools = j.page<OnboardingBranch2>();
    QVERIFY(tools);
    click(tools->cards()[0]);
    click(tools->cards()[1]);
    j.shot(QStringLiteral("04-tools"));
    click(tools->continueButton());
    auto* pains = j.page<OnboardingPainPoints>();
    QVERIFY(pains);
    click(pains->cards()[1]);
    click(pains->cards()[3]);
    j.shot(QStringLiteral("05-pain-points"));
    click(pains->continueButton());
}

} // namespace

class OnboardingJourneyE2ETest : public QObject
{
    Q_OBJECT

    std::optional<GatewayClient> gateway;

private Q_SLOTS:
    void initTestCase()
    {
        const auto env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        QVERIFY(LocalBackendEnv::apply());
        gateway.emplace(*env);
        Fonts::registerBundledFonts();
    }

    // As the application runs it: the root view on the process-wide services, a user signed in
    // for the first time, the onboarding, then the main window.
    void newUserThroughEveryPage()
    {
        const TestUser user = gateway->signUp("journey");
        const QUuid userId = QUuid::fromString(user.id);
        ContentView root;
        root.resize(1100, 720);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_COMPARE_WITH_TIMEOUT(root.route(), Route::SignIn, 10000);
        testsupport::awaitTask(
            root.authViewModel().signIn(user.email, QStringLiteral("correct horse")));
        QTRY_COMPARE_WITH_TIMEOUT(root.route(), Route::OnboardingGate, 10000);
        auto* gate = qobject_cast<OnboardingGateView*>(root.screen());
        QVERIFY(gate);
        QTRY_VERIFY_WITH_TIMEOUT(gate->onboarding(), 10000);
        Pages j{qobject_cast<OnboardingView*>(gate->onboarding())};
        QVERIFY(j.view);
        answerTheQuestions(j);

        auto* question = j.page<OnboardingBranch3>();
        QVERIFY(question);
        j.shot(QStringLiteral("06-document-question"));
        click(question->cards()[0]); // a client brief
        auto* drop = j.page<OnboardingVaultDrag>();
        QVERIFY(drop);
        j.shot(QStringLiteral("07-drop"));
        QTemporaryDir dir;
        const QString pdf = writePdf(dir.filePath(QStringLiteral("Acme_client-brief.pdf")));
        answerFileDialog(pdf);
        click(drop->dropZone()->browseButton());
        QTRY_VERIFY_WITH_TIMEOUT(drop->showsLoadedState(), 10000);
        QCOMPARE(drop->fileName(), QStringLiteral("Acme_client-brief.pdf"));
        j.shot(QStringLiteral("08-analysing"));
        QTRY_VERIFY_WITH_TIMEOUT(j.vm().isStreamingComplete(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(drop->caption(), QStringLiteral("PDF \u00B7 loaded into Vault"),
                                  10000);
        QVERIFY(drop->contextCard()->isVisible());
        j.shot(QStringLiteral("09-context"));
        const QJsonArray documents =
            gateway->rest("GET", "vault_documents?select=*", &user).array();
        QCOMPARE(documents.size(), 1);
        QCOMPARE(documents.first().toObject().value("source").toString(),
                 QStringLiteral("onboarding_drag"));
        click(drop->continueButton());

        auto* guided = j.page<OnboardingPromptBuild>();
        QVERIFY(guided);
        j.shot(QStringLiteral("10-guided"));
        click(guided->bar()->keyboardButton());
        QTRY_VERIFY(guided->bar()->textInput()->isVisible());
        QTest::keyClicks(guided->bar()->textInput(),
                         QStringLiteral("Write the launch e-mail for the new pricing page"));
        j.shot(QStringLiteral("11-typed"));
        QTest::keyClick(guided->bar()->textInput(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(guided->showsResult(), 30000);
        const QString prompt = guided->shownPrompt();
        QVERIFY(prompt.contains(QStringLiteral("launch e-mail")));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), prompt, 5000);
        j.shot(QStringLiteral("12-result"));
        click(guided->continueButton());

        auto* calculator = j.page<OnboardingCalculator>();
        QVERIFY(calculator);
        QCOMPARE(j.vm().calcPromptsPerDay(), 10); // the freelancer's default
        dragSlider(calculator->promptsSlider(), 0.07, 0.5);
        dragSlider(calculator->rateSlider(), 0.21, 0.6);
        QVERIFY(j.vm().calcPromptsPerDay() > 30);
        QVERIFY(j.vm().calcHourlyRate() > 100 && j.vm().calcHourlyRate() % 5 == 0);
        j.shot(QStringLiteral("13-calculator"));
        click(calculator->forwardButton());

        auto* done = j.page<OnboardingDone>();
        QVERIFY(done);
        j.shot(QStringLiteral("14-done"));
        // The workflow asks for a secret while the last page shows. "Start" brings the bar with
        // the keyboard and then the card: the card waits in the main window, not taking the
        // keyboard from the bar, until the user comes back to the window.
        QCOMPARE(gateway
                     ->admin("POST", "permission-requests",
                             GatewayClient::json(
                                 QJsonObject{{"user_id", user.id}, {"key_name", "OPENAI_KEY"}}))
                     .status,
                 201);
        auto* barField = new QLineEdit;
        WindowManager::shared().setupPanelOnFirstShow([barField] { return barField; });
        click(done->startButton());
        QTRY_COMPARE_WITH_TIMEOUT(root.route(), Route::AuthenticatedRoot, 5000);
        PermissionAlertModifier* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = root.findChild<PermissionAlertModifier*>()) &&
                                     card->shownRequest() && card->card()->isVisible(),
                                 10000);
        KeyablePanel* bar = WindowManager::shared().panel();
        QVERIFY(bar);
        QTRY_COMPARE(QApplication::activeWindow(), bar);
        QTest::qWait(300);
        QCOMPARE(QApplication::activeWindow(), bar);
        QCOMPARE(root.window()->focusWidget(), card->card());
        if (const QString folder = qEnvironmentVariable("ZERED_E2E_SHOTS"); !folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                folder + QStringLiteral("/15-card-behind-the-bar.png"));
        bar->orderOut();
        root.activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), card->card());

        // The main window, the flag and the profile.
        QVERIFY(hasCompletedOnboarding(Settings::shared(), userId));
        QTRY_COMPARE_WITH_TIMEOUT(
            gateway->rest("GET", "user_profiles?select=*", &user).array().size(), 1, 10000);
        const QJsonObject row =
            gateway->rest("GET", "user_profiles?select=*", &user).array().first().toObject();
        QCOMPARE(row.value("user_role").toString(), QStringLiteral("Freelancer"));
        QCOMPARE(row.value("user_branch").toString(), QStringLiteral("MULTI_CLIENT"));
        QCOMPARE(row.value("preferred_tools").toArray(), (QJsonArray{"Claude", "ChatGPT"}));
        QTest::qWait(800);
        if (const QString folder = qEnvironmentVariable("ZERED_E2E_SHOTS"); !folder.isEmpty())
            root.screen()->grab().save(folder + QStringLiteral("/16-main-window.png"));
        testsupport::awaitTask(root.authViewModel().signOut());
    }

    void noDocumentRoadAgainstAFailingWorkflow()
    {
        Journey journey(*gateway, "nodoc");
        QVERIFY(QTest::qWaitForWindowExposed(journey.view.get()));
        Pages j = journey.pages();
        // Every attempt of this user's first intent fails: the send and both resends.
        const QJsonObject failure{{"status", 500}, {"text", "workflow down"}};
        const QJsonObject script{{"user_id", journey.user.id},
                                 {"replies", QJsonArray{failure, failure, failure}}};
        QCOMPARE(gateway->admin("POST", "prompt-replies", QJsonDocument(script).toJson()).status,
                 200);
        answerTheQuestions(j);

        auto* question = j.page<OnboardingBranch3>();
        QVERIFY(question);
        click(question->cards()[3]); // "I'll create one"
        QVERIFY(question->showsNoDocumentState());
        j.shot(QStringLiteral("20-no-document"));
        click(question->continueWithoutButton());

        auto* guided = j.page<OnboardingPromptBuild>();
        QVERIFY(guided);
        click(guided->bar()->keyboardButton());
        QTRY_VERIFY(guided->bar()->textInput()->isVisible());
        const QString intent = QStringLiteral("Plan my week of client calls");
        QTest::keyClicks(guided->bar()->textInput(), intent);
        QTest::keyClick(guided->bar()->textInput(), Qt::Key_Return);
        QTRY_COMPARE(guided->flow().tutorialStep(),
                     OnboardingPromptFlow::PromptTutorialStep::Thinking);
        j.shot(QStringLiteral("21-thinking"));
        // Two resends, 1.5 s after each failure, then the intent is back in the bar, ready to be
        // sent again, and the bar's one line says why no prompt was made, in place of the hint.
        QTRY_COMPARE_WITH_TIMEOUT(guided->flow().desktopViewModel().inputText(), intent, 20000);
        QTRY_COMPARE(guided->flow().tutorialStep(),
                     OnboardingPromptFlow::PromptTutorialStep::SendIt);
        QVERIFY(!guided->flow().desktopViewModel().isThinking());
        QTRY_VERIFY(guided->bar()->textInput()->isVisible());
        QVERIFY(!guided->showsResult());
        QTRY_VERIFY(guided->failureLine() && guided->failureLine()->isVisible());
        QVERIFY(guided->failureLine()->text().startsWith(QLatin1String("No prompt was made")));
        QVERIFY(!guided->hint() || !guided->hint()->isVisible());
        const QJsonArray calls = gateway->admin("GET", "webhook-calls?kind=prompt").array();
        int mine = 0;
        for (const QJsonValue& call : calls)
            if (call.toObject().value("body").toObject().value("userId").toString() ==
                journey.user.id)
                ++mine;
        QCOMPARE(mine, 3);
        j.shot(QStringLiteral("22-intent-back"));
    }
};

QTEST_MAIN(OnboardingJourneyE2ETest)
#include "OnboardingJourneyE2ETest.moc"
