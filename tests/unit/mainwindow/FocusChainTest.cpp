// Tab through whole screens: every control that does something is reached once, in the order it
// is read, nothing hidden or decorative in between, and the order closes on itself (a sheet keeps
// it inside).
#include "../vault/VaultFixture.h"
#include "MainWindowFakes.h"

#include "design/Motion.h"
#include "mainwindow/AccountView.h"
#include "mainwindow/AuthView.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/SettingsView.h"
#include "vault/AddVaultItemView.h"
#include "vault/FolderPill.h"

#include <QApplication>
#include <QJsonArray>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {

const QUuid user = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));

QJsonObject folderRow(const QString& id, const QString& name)
{
    return QJsonObject{{"id", id}, {"user_id", user.toString(QUuid::WithoutBraces)}, {"name", name},
                       {"parent_id", QJsonValue::Null}, {"created_at", "2026-04-01T10:00:00Z"}};
}

// The names Tab reaches, one press at a time, from what has focus now.
QStringList tabThrough(int presses)
{
    QStringList names;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        names << (focus ? focus->accessibleName() : QStringLiteral("<nothing>"));
    }
    return names;
}

} // namespace

class FocusChainTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Transition::setEnabled(false); }

    void tabGoesThroughTheScreenInReadingOrder_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("order");
        // The disabled "Forgot password?" and primary button (nothing typed yet) are no stops.
        QTest::newRow("sign-in") << "sign-in"
                                 << QStringList{"Login", "Sign Up", "Email", "Password",
                                                "Continue with Apple"};
        QTest::newRow("sign-up") << "sign-up"
                                 << QStringList{"Login", "Sign Up", "Email", "Password",
                                                "Confirm Password", "Continue with Apple"};
        // Whole cards that are buttons.
        QTest::newRow("account page") << "account"
                                      << QStringList{"Back", "Change password", "Sign out",
                                                     "Delete account"};
        QTest::newRow("settings page")
            << "settings"
            << QStringList{"Back", "Auto-paste prompts", "Sound effects", "Français", "English",
                           "Automatic updates", "Check for updates now", "Website", "Privacy",
                           "Terms", "Contact", "FAQ"};
        // The folders arrive after the sheet is up and their pills are made again: they keep
        // their place above the footer. Save waits for a title.
        QTest::newRow("add-to-Vault sheet")
            << "add to Vault"
            << QStringList{"Close", "Note", "Document", "Image", "Code", "Finance", "Project",
                           "Research", "Personal", "Reference", "Browse",
                           "Give this item a name...", "Add a tag, press Return...", "None",
                           "Clients", "Cancel"};
    }
    void tabGoesThroughTheScreenInReadingOrder()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, order);

        MainWindowWorld world;
        // With an update feed, so that the manual check is offered.
        QVERIFY(world.start(QStringLiteral("/feed.xml")));
        std::optional<AuthViewModel> auth;
        std::optional<VaultFixture> vault;
        std::unique_ptr<QWidget> window;
        if (screen.startsWith(QLatin1String("sign-"))) {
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
            vault.emplace();
            QVERIFY(vault->start());
            vault->backend->script("GET", "/rest/v1/vault_folders", 200,
                                   QJsonArray{folderRow("f0f0f0f0-1111-4222-8333-444444444444",
                                                        "Clients")});
            window = std::make_unique<QWidget>();
        }
        window->resize(900, 1400);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        if (vault) {
            auto* sheet = new AddVaultItemView(
                user, std::nullopt, nullptr, {}, [] {}, window.get(),
                AddVaultItemServices{vault->vault.get(), vault->saver.get(), nullptr});
            sheet->show();
            const auto foldersShown = [sheet] {
                const QList<FolderPill*> pills = sheet->findChildren<FolderPill*>();
                return std::any_of(pills.cbegin(), pills.cend(), [](const FolderPill* pill) {
                    return pill->accessibleName() == QLatin1String("Clients");
                });
            };
            QTRY_VERIFY(foldersShown());
        } else {
            // From the screen itself, as before anything on it has focus.
            window->setFocus();
        }

        // Round once and back to the first (compared as one line: a failure shows it whole).
        const QStringList reached = tabThrough(order.size() + 1);
        QCOMPARE(reached.join(QLatin1String(" | ")),
                 (order << order.first()).join(QLatin1String(" | ")));
    }
};

QTEST_MAIN(FocusChainTest)
#include "FocusChainTest.moc"
