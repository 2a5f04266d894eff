// Tab through whole screens: every control that does something is reached once, in the order it
// is read, nothing hidden or decorative in between, and the order closes on itself (a sheet keeps
// it inside).
#include "../../support/FakePasteSink.h"
#include "../vault/VaultFixture.h"
#include "MainWindowFakes.h"

#include "dashboard/TemplateCard.h"
#include "design/ControlFeedback.h"
#include "design/FocusTrap.h"
#include "design/PillButton.h"
#include "design/Transition.h"
#include "design/Tween.h"
#include "design/ZeredStrings.h"
#include "mainwindow/AccountView.h"
#include "mainwindow/AuthView.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/ChatView.h"
#include "mainwindow/ChatViewPages.h"
#include "mainwindow/SettingsView.h"
#include "onboarding/OnboardingRoleSelect.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingViewModel.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingQuestionCard.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/QuestionRows.h"
#include "support/RecordPrinters.h"
#include "vault/AddVaultItemView.h"
#include "vault/FolderPill.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {

const QUuid user = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));

QJsonObject folderRow(const QString& id, const QString& name)
{
    return QJsonObject{{"id", id},
                       {"user_id", user.toString(QUuid::WithoutBraces)},
                       {"name", name},
                       {"parent_id", QJsonValue::Null},
                       {"created_at", "2026-04-01T10:00:00Z"}};
}

VaultDocument document(const QString& title, VaultCategory category)
{
    VaultDocument d;
    d.id = QUuid::createUuid();
    d.userId = user;
    d.title = title;
    d.category = category;
    d.contentText = QStringLiteral("Review this for %1").arg(title);
    d.createdAt = d.updatedAt = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    return d;
}

QJsonObject documentRow(const VaultDocument& d)
{
    QJsonObject row = d.toJson();
    row.insert(QStringLiteral("id"), d.id.toString(QUuid::WithoutBraces));
    row.insert(QStringLiteral("user_id"), d.userId.toString(QUuid::WithoutBraces));
    return row;
}

InteractiveElement question(const QString& id, InteractiveElementType type, const QString& label,
                            std::optional<QStringList> options = std::nullopt)
{
    InteractiveElement e;
    e.id = id;
    e.type = type;
    e.label = label;
    e.options = std::move(options);
    return e;
}

// A window holding one view, as the floating panel or a page holds it.
std::unique_ptr<QWidget> hostOf(QWidget* view)
{
    auto host = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(host.get());
    view->setParent(host.get());
    column->addWidget(view);
    return host;
}

// The names Tab reaches, one press at a time, from what has focus now. Each control reached is
// shown, enabled, within the reach of the layer that holds the keyboard (if one does), and
// ringed.
QStringList tabThrough(int presses, QWidget* window)
{
    QStringList names;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
            names << QStringLiteral("<nothing>");
            continue;
        }
        const QString name = focus->accessibleName();
        names << name;
        [&] {
            QVERIFY2(focus->isVisible() && focus->isEnabled(), qPrintable(name));
            if (const FocusTrap* trap = FocusTrap::holding(window))
                QVERIFY2(trap->reaches(focus), qPrintable(name));
            // (The sign-in fields draw their own focused look.)
            if (ControlFeedback::hasOwnFocusLook(focus))
                return;
            QTRY_COMPARE(ControlFeedback::focusRingTarget(), focus);
            QWidget* ring = ControlFeedback::focusRingView();
            QVERIFY2(ring->isVisible(), qPrintable(name));
            // Around the control, or around the box a field is drawn in.
            const QRect control(focus->mapTo(window, QPoint()), focus->size());
            const QRect ringed(ring->mapTo(window, QPoint()), ring->size());
            QVERIFY2(ringed.intersects(control), qPrintable(name));
        }();
        if (QTest::currentTestFailed())
            break;
    }
    return names;
}

} // namespace

class FocusChainTest : public QObject
{
    Q_OBJECT
    QTemporaryDir config_;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        Motion::setEnabled(false);
        ZeredStrings::shared().setLanguage(QStringLiteral("en"));
    }

    void tabGoesThroughTheScreenInReadingOrder_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("order");
        // Pressed with Space at the end of the round: it acts as a click on it does.
        QTest::addColumn<QString>("press");
        // The disabled "Forgot password?" and primary button (nothing typed yet) are no stops.
        QTest::newRow("sign-in") << "sign-in"
                                 << QStringList{"Login", "Sign Up", "Email", "Password",
                                                "Continue with Apple"}
                                 << "Sign Up";
        QTest::newRow("sign-up")
            << "sign-up" << QStringList{"Login",    "Sign Up",          "Email",
                                        "Password", "Confirm Password", "Continue with Apple"}
            << "Login";
        // Whole cards that are buttons.
        QTest::newRow("account page")
            << "account" << QStringList{"Back", "Change password", "Sign out", "Delete account"}
            << "Sign out";
        QTest::newRow("settings page") << "settings"
                                       << QStringList{"Back",
                                                      "Auto-paste prompts",
                                                      "Sound effects",
                                                      "Français",
                                                      "English",
                                                      "Automatic updates",
                                                      "Check for updates now",
                                                      "Website",
                                                      "Privacy",
                                                      "Terms",
                                                      "Contact",
                                                      "FAQ"}
                                       << "Sound effects";
        // The top bar, then the tab's own controls.
        const QStringList bar{"Sidebar", "Dashboard", "Vault", "Templates", "Sign out"};
        QTest::newRow("dashboard tab")
            << "dashboard"
            << bar + QStringList{"Prompts generated: 0", "Words added: 0", "Time saved: 0 min"}
            << "Vault";
        QTest::newRow("Vault tab")
            << "vault"
            << bar + QStringList{"Search your Vault…", "All", "New folder", "Add to Vault"}
            << "New folder";
        QTest::newRow("templates tab")
            << "templates" << bar + QStringList{"New Template →"} << "New Template →";
        // Each card is a stop of its own, its buttons naming its template.
        QTest::newRow("templates tab with cards")
            << "templates with cards" << bar + QStringList{"New Template →",
                                                           "Weekly report",
                                                           "Delete Weekly report",
                                                           "Copy template: Weekly report",
                                                           "Code review",
                                                           "Delete Code review",
                                                           "Copy template: Code review"}
            << "Copy template: Code review";
        // The floating bar at rest: its three buttons.
        QTest::newRow("prompt bar")
            << "bar" << QStringList{"Start speaking", "Start writing", "Reset context"}
            << "Start writing";
        // Typing: the field first, the capsule's buttons, a chip's remove button, the row.
        QTest::newRow("prompt bar typing") << "bar typing" << QStringList{"Ask Zered…",
                                                                          "Add a screenshot",
                                                                          "Expand",
                                                                          "Send",
                                                                          "Remove Quarterly report",
                                                                          "Start speaking",
                                                                          "Start writing",
                                                                          "Reset context"}
                                           << "Remove Quarterly report";
        // The clarifying questions as they are read, then Skip and Continue.
        QTest::newRow("question card")
            << "questions"
            << QStringList{"Short",  "Long",           "Tables", "Code",    "Cite sources",
                           "Length", "Anything else?", "Skip",   "Continue"}
            << "Long";
        // The role cards in their grid's reading order.
        QTest::newRow("onboarding roles")
            << "onboarding"
            << QStringList{"Solopreneur", "Content creator", "Freelancer", "Vibe coder",
                           "E-commerce",  "Marketer",        "Power user"}
            << "Freelancer";
        // The prompt editor lets Tab go on rather than typing it. Save waits for a name.
        QTest::newRow("new-template sheet") << "new template"
                                            << QStringList{"Close",
                                                           "Name your prompt (e.g. Code Reviewer)",
                                                           "Type /tag and press space",
                                                           "Prompt text",
                                                           "When should you use this?",
                                                           "Cancel"}
                                            << "Cancel";
        // Over the dashboard: nothing of the tab or the top bar behind it is reached. The
        // folders arrive after the sheet is up and their pills are made again: they keep their
        // place above the footer. Save waits for a title.
        QTest::newRow("add-to-Vault sheet") << "add to Vault"
                                            << QStringList{"Close",
                                                           "Note",
                                                           "Document",
                                                           "Image",
                                                           "Code",
                                                           "Finance",
                                                           "Project",
                                                           "Research",
                                                           "Personal",
                                                           "Reference",
                                                           "Browse",
                                                           "Give this item a name...",
                                                           "Add a tag, press Return...",
                                                           "None",
                                                           "Clients",
                                                           "Cancel"}
                                            << "Code";
    }
    void tabGoesThroughTheScreenInReadingOrder()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, order);
        QFETCH(QString, press);

        MainWindowWorld world;
        if (screen == QLatin1String("templates with cards"))
            world.vaultDocuments = {documentRow(document("Weekly report", VaultCategory::Template)),
                                    documentRow(document("Code review", VaultCategory::Template))};
        // With an update feed, so that the manual check is offered.
        QVERIFY(world.start(QStringLiteral("/feed.xml")));
        std::optional<AuthViewModel> auth;
        std::optional<VaultFixture> vault;
        std::unique_ptr<QWidget> window;
        ChatView* chat = nullptr;
        std::optional<DesktopViewModel> barModel;
        std::unique_ptr<OnboardingView> onboarding;
        if (screen.startsWith(QLatin1String("bar"))) {
            barModel.emplace();
            auto* bar = new PromptBarView(*barModel);
            window = hostOf(bar);
            if (screen == QLatin1String("bar typing")) {
                barModel->setInputText(QStringLiteral("Draft"));
                barModel->setSelectedDocuments(
                    {document("Quarterly report", VaultCategory::Document)});
                bar->switchToTextMode();
            }
        } else if (screen == QLatin1String("questions")) {
            const QList<InteractiveElement> questions{
                question("size", InteractiveElementType::SingleChoice, "Size",
                         QStringList{"Short", "Long"}),
                question("extras", InteractiveElementType::MultiChoice, "Extras",
                         QStringList{"Tables", "Code"}),
                question("cite", InteractiveElementType::Toggle, "Cite sources"),
                question("length", InteractiveElementType::Slider, "Length"),
                question("notes", InteractiveElementType::Text, "Anything else?")};
            window = hostOf(new FloatingQuestionCard(QStringLiteral("A few questions"), questions,
                                                     {}, {}, InteractiveResponse::withEmptyMaps()));
        } else if (screen == QLatin1String("onboarding")) {
            OnboardingServices services;
            services.settings = world.settings.get();
            onboarding = std::make_unique<OnboardingView>(
                user, [] {}, services, nullptr, nullptr);
            onboarding->findChild<OnboardingViewModel*>()->goTo(OnboardingStep::RoleSelect);
            window.reset(onboarding.release());
        } else if (screen.startsWith(QLatin1String("sign-"))) {
            auth.emplace(&world.permissions.client->auth(), nullptr, nullptr);
            QVERIFY(QTest::qWaitFor([&] { return !auth->isCheckingSession(); }));
            auto* view = new AuthView(*auth);
            view->setSignUp(screen == QLatin1String("sign-up"));
            window.reset(view);
        } else if (screen == QLatin1String("account")) {
            window = std::make_unique<AccountView>(
                world.session, *world.history, *world.strings, [] {},
                AccountViewServices{world.permissions.service.get(), &world.confirmer, {}});
        } else if (screen == QLatin1String("settings")) {
            window = std::make_unique<SettingsView>([] {}, *world.strings, *world.updates,
                                                    *world.settings);
        } else {
            ChatViewPages pages = ChatViewPages::standard(*world.vault, *world.strings);
            if (screen == QLatin1String("add to Vault")) {
                vault.emplace();
                QVERIFY(vault->start());
                vault->backend->script(
                    "GET", "/rest/v1/vault_folders", 200,
                    QJsonArray{folderRow("f0f0f0f0-1111-4222-8333-444444444444", "Clients")});
                pages.addVaultItem = [&vault](QUuid userId, std::optional<VaultCategory> category,
                                              QObject* receiver, ChatViewPages::SaveDocument onSave,
                                              ChatViewPages::Dismiss onDismiss, QWidget* host) {
                    return new AddVaultItemView(
                        userId, category, receiver, std::move(onSave), std::move(onDismiss), host,
                        AddVaultItemServices{vault->vault.get(), vault->saver.get(), nullptr});
                };
            }
            world.model->setUserId(user);
            const ChatTab tab = screen.startsWith(QLatin1String("templates")) ? ChatTab::templates
                                : screen == QLatin1String("vault")            ? ChatTab::vault
                                                                              : ChatTab::dashboard;
            chat = new ChatView(*world.model, world.session, tab, SidebarPage::none,
                                world.services(std::move(pages)));
            window.reset(chat);
        }
        window->resize(900, 1400);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        if (screen == QLatin1String("new template")) {
            world.model->setPreferredVaultCategory(VaultCategory::Template);
            world.model->setIsShowingAddVaultItem(true);
            QTRY_VERIFY(chat->addItemLayer());
        } else if (screen == QLatin1String("add to Vault")) {
            world.model->setIsShowingAddVaultItem(true);
            const auto foldersShown = [chat] {
                if (!chat->addItemLayer())
                    return false;
                const QList<FolderPill*> pills = chat->addItemLayer()->findChildren<FolderPill*>();
                return std::any_of(pills.cbegin(), pills.cend(), [](const FolderPill* pill) {
                    return pill->accessibleName() == QLatin1String("Clients");
                });
            };
            QTRY_VERIFY(foldersShown());
        } else if (screen == QLatin1String("templates with cards")) {
            // Cards of a grid being replaced linger hidden until deleted, and new ones show a
            // turn after they are laid out: only cards on screen can take the keyboard.
            const auto cardsShown = [chat] {
                const QList<TemplateCard*> cards = chat->findChildren<TemplateCard*>();
                return std::count_if(cards.cbegin(), cards.cend(),
                                     [](const TemplateCard* card) { return card->isVisible(); });
            };
            QTRY_COMPARE(cardsShown(), 2);
            window->setFocus();
        } else {
            // From the screen itself, as before anything on it has focus.
            window->setFocus();
        }

        // A sheet with a text field opens with the keyboard in its first field, so that the
        // first letters typed land there: the round starts from that field.
        QStringList round = order;
        if (screen == QLatin1String("new template") || screen == QLatin1String("add to Vault")) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && (qobject_cast<QLineEdit*>(focus) || focus->inherits("QTextEdit") ||
                              qobject_cast<QPlainTextEdit*>(focus)));
            const qsizetype at = order.indexOf(focus->accessibleName());
            QVERIFY2(at >= 0, qPrintable(focus->accessibleName()));
            round = order.mid(at + 1) + order.mid(0, at + 1);
        }
        // Round once and back to the first (compared as one line: a failure shows it whole).
        const QStringList reached = tabThrough(round.size() + 1, window.get());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(reached.join(QLatin1String(" | ")),
                 (QStringList(round) << round.first()).join(QLatin1String(" | ")));

        // Space on a control reached by Tab is a click on it.
        while (QApplication::focusWidget()->accessibleName() != press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QVERIFY(button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
    }

    // Return presses a focused button as Space does, and a card that is no button opens with
    // either key.
    void returnPressesTheFocusedControl()
    {
        DesktopViewModel model;
        auto* bar = new PromptBarView(model);
        std::unique_ptr<QWidget> window = hostOf(bar);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        bar->keyboardButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar->keyboardButton(), Qt::Key_Return);
        QCOMPARE(bar->uiState(), FloatingUIState::textMode);
        // The field has the keyboard once text mode is in, so typing goes there.
        QTRY_COMPARE(QApplication::focusWidget(), bar->textInput());
        QTest::keyClicks(bar->textInput(), "Hello");
        QCOMPARE(model.inputText(), QStringLiteral("Hello"));

        const VaultDocument weekly = document("Weekly report", VaultCategory::Template);
        FakePasteSink clipboard;
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            TemplateCard card(weekly, {}, clipboard, ZeredStrings::shared());
            card.show();
            QApplication::setActiveWindow(&card);
            QVERIFY(QTest::qWaitForWindowActive(&card));
            QSignalSpy opened(&card, &TemplateCard::opened);
            card.setFocus(Qt::TabFocusReason);
            QTest::keyClick(&card, key);
            QCOMPARE(opened.count(), 1);
        }
    }

    // Focus goes where typing goes: to the bar's field or its main button when it shows, to
    // the first question when a card of questions comes, to a new onboarding page's first
    // control; the ring shows it there when the last input was a key.
    void programFocusLandsOnTheFirstControl()
    {
        // The bar at rest: its keyboard button; typing: the field.
        {
            DesktopViewModel model;
            auto* bar = new PromptBarView(model);
            std::unique_ptr<QWidget> window = hostOf(bar);
            window->show();
            bar->placeFocus();
            QCOMPARE(window->focusWidget(), bar->keyboardButton());
            bar->switchToTextMode();
            bar->placeFocus();
            QCOMPARE(window->focusWidget(), bar->textInput());
        }
        // A page chosen with the keyboard: the next page has the keyboard, ringed.
        MainWindowWorld world;
        QVERIFY(world.start());
        OnboardingServices services;
        services.settings = world.settings.get();
        OnboardingView onboarding(
            user, [] {}, services, nullptr, nullptr);
        onboarding.resize(1100, 760);
        onboarding.show();
        QApplication::setActiveWindow(&onboarding);
        QVERIFY(QTest::qWaitForWindowActive(&onboarding));
        auto* model = onboarding.findChild<OnboardingViewModel*>();
        model->goTo(OnboardingStep::RoleSelect);
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first);
        QCOMPARE(first->accessibleName(), QStringLiteral("Solopreneur"));
        QTest::keyClick(first, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(model->step(), OnboardingStep::Branching1);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next && next->isVisible());
        QTRY_COMPARE(ControlFeedback::focusRingTarget(), next);
    }
};

QTEST_MAIN(FocusChainTest)
#include "FocusChainTest.moc"
