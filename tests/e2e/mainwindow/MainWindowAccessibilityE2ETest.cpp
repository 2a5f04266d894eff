// The main window as a screen reader meets it from outside the process, over AT-SPI (pyatspi,
// tests/e2e/mainwindow/screen_reader_atspi.py), with the nodes it met kept across changes: what
// a layer or an alert covers refuses to act until it goes, however the reader holds it, and what
// lies over a sheet (the saved-to-Vault toast) is read and acts. The access request is heard as
// it comes and the keyboard is heard back where it was after it; a form's single choice is read
// as radio buttons; a line that tells an outcome is heard once, as it appears.
#include "../../support/VaultSeed.h"
#include "../../unit/mainwindow/MainWindowFakes.h"
#include "../support/AtSpiSupport.h"

#include "backend/DocumentPreviewLoader.h"
#include "conversation/PermissionAlertCard.h"
#include "conversation/PermissionAlertModifier.h"
#include "dashboard/DashboardView.h"
#include "design/Fonts.h"
#include "design/PaintedButton.h"
#include "mainwindow/AccountView.h"
#include "mainwindow/VaultSavedToast.h"
#include "support/RecordPrinters.h"
#include "vault/FailureNote.h"
#include "vault/NewFolderView.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSlider>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {

const QUuid user = PermissionRequestFixture::userA;

// The reader, running beside the test: one request, one answer.
class ScreenReader
{
public:
    // {"app": true} once the reader found the program on the bus.
    QJsonObject greeting() { return session_.next(); }
    bool hold(const QString& key, const QString& name, const QString& role,
              const QString& under = {})
    {
        QJsonObject request{{"hold", key}, {"name", name}, {"role", role}};
        if (!under.isEmpty())
            request.insert("under", under);
        return session_.ask(request).value("held").toBool();
    }
    bool find(const QString& name, const QString& role, const QString& under = {})
    {
        QJsonObject request{{"find", name}, {"role", role}};
        if (!under.isEmpty())
            request.insert("under", under);
        const QJsonObject found = session_.ask(request);
        return found.value("found").toBool() && found.value("showing").toBool();
    }
    // The node as it is read now: {"found", "showing", "states"}.
    QJsonObject read(const QString& name, const QString& role, const QString& under = {})
    {
        QJsonObject request{{"find", name}, {"role", role}};
        if (!under.isEmpty())
            request.insert("under", under);
        return session_.ask(request);
    }
    void act(const QJsonObject& request) { session_.ask(request); }
    // From now on, which node takes the focus is heard, as the bus tells a screen reader.
    bool listenToFocus() { return session_.ask({{"listen", "focus"}}).value("listening").toBool(); }
    // From now on, which nodes show is heard (a screen reader announces a notification then).
    bool listenToShowing()
    {
        return session_.ask({{"listen", "showing"}}).value("listening").toBool();
    }
    // After `seconds`, how often a node whose name holds `words` was heard showing, and as
    // what: {"times", "roles"}.
    QJsonObject heardShowing(const QString& words, int seconds = 3)
    {
        return session_.ask({{"heard showing", words}, {"seconds", seconds}});
    }
    // How many names and descriptions in the whole program hold `words`.
    int timesRead(const QString& words)
    {
        return session_.ask({{"times read", words}}).value("times").toInt();
    }
    // The node named `name` that was heard taking the focus: {"heard", "role", "description",
    // "within": [[name, role] of what is around it]}.
    QJsonObject heardFocus(const QString& name)
    {
        return session_.ask({{"heard focus", name}, {"seconds", 20}});
    }

private:
    e2e::AtSpiSession session_{QStringLiteral(ATSPI_SCRIPT)};
};

// A document whose stored form asks for a budget (a slider from 0 to 1000) and a comment.
QJsonObject formDocument()
{
    VaultDocument d;
    d.id = QUuid::createUuid();
    d.userId = user;
    d.title = QStringLiteral("Offsite plan");
    d.category = VaultCategory::Note;
    QList<InteractiveElement> form = questionForm(0, 1000);
    InteractiveElement tone;
    tone.id = QStringLiteral("tone");
    tone.type = InteractiveElementType::SingleChoice;
    tone.label = QStringLiteral("Tone");
    tone.options = QStringList{QStringLiteral("Formal"), QStringLiteral("Casual")};
    form.append(tone);
    InteractiveElement comment;
    comment.id = QStringLiteral("comment");
    comment.type = InteractiveElementType::Text;
    comment.label = QStringLiteral("Comment");
    form.append(comment);
    d.interactiveElements = form;
    d.createdAt = d.updatedAt = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    QJsonObject row = d.toJson();
    row.insert(QStringLiteral("id"), d.id.toString(QUuid::WithoutBraces));
    row.insert(QStringLiteral("user_id"), d.userId.toString(QUuid::WithoutBraces));
    return row;
}

} // namespace

class MainWindowAccessibilityE2ETest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowWorld> world;
    std::unique_ptr<DocumentPreviewLoader> previews;
    std::unique_ptr<ChatView> view;

    // The window with the application's own pages and alerts.
    void makeView(ChatTab tab, SidebarPage page = SidebarPage::none)
    {
        ChatViewPages pages = ChatViewPages::standard(*world->vault, *world->strings);
        pages.vault = [this](QUuid userId, ChatViewModel& model) -> QWidget* {
            return new VaultView(userId, model,
                                 {world->vault.get(), world->strings.get(), previews.get()});
        };
        ChatViewServices services = world->services(std::move(pages));
        services.confirmer = nullptr;
        view = std::make_unique<ChatView>(*world->model, world->session, tab, page, services);
        view->setWindowTitle(QStringLiteral("Zered"));
        view->resize(1000, 760);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // (No window manager on the test's X server gives it the focus by itself.)
        view->activateWindow();
        QApplication::setActiveWindow(view.get());
        QTRY_VERIFY(view->isActiveWindow());
    }

    // The Vault tab with the document's panel open.
    QPointer<VaultDocumentDetailView> openDocument()
    {
        makeView(ChatTab::vault);
        auto* vault = qobject_cast<VaultView*>(view->destinationView());
        if (!vault)
            return {};
        if (!QTest::qWaitFor([vault] { return vault->content() == VaultView::Content::Results; }))
            return {};
        vault->setSelectedDocument(vault->viewModel().items().value(0));
        if (!QTest::qWaitFor(
                [vault] { return vault->detailPanel() && vault->detailPanel()->isVisible(); }))
            return {};
        return vault->detailPanel();
    }

    // An access request for OPENAI_KEY, to call the API, shown over the window.
    PermissionAlertModifier* requestAccess()
    {
        awaitTask(world->permissions.service->startListening(user));
        world->permissions.acceptUpdates();
        world->permissions.push(PermissionRequestFixture::row(
            "OPENAI_KEY", "pending", user, QJsonValue(QStringLiteral("To call the API"))));
        auto* request = view->findChild<PermissionAlertModifier*>();
        if (!QTest::qWaitFor(
                [request] { return request->isVisible() && request->card()->isVisible(); }))
            return nullptr;
        return request;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = e2e::atSpiMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
    }

    void init()
    {
        world = std::make_unique<MainWindowWorld>();
        world->vaultDocuments = QJsonArray{formDocument()};
        QVERIFY(world->start());
        previews = std::make_unique<DocumentPreviewLoader>(*world->permissions.client);
        world->permissions.backend.script("GET", "/rest/v1/vault_folders", 200, QJsonArray{});
        world->model->setUserId(user);
    }
    void cleanup()
    {
        view.reset();
        previews.reset();
        world.reset();
    }

    // An access request comes up over an open document: the panel's controls, held by the
    // reader from before, neither press, take the focus, take a value nor take text. Once the
    // request is answered, the same references work.
    void aPanelUnderTheAccessRequestRefusesItsReader()
    {
        makeView(ChatTab::vault);
        auto* vault = qobject_cast<VaultView*>(view->destinationView());
        QVERIFY(vault);
        QTRY_COMPARE(vault->content(), VaultView::Content::Results);
        vault->setSelectedDocument(vault->viewModel().items().value(0));
        QTRY_VERIFY(vault->detailPanel() && vault->detailPanel()->isVisible());
        // (Held weakly: a press that went through would delete the document and its panel.)
        const QPointer<VaultDocumentDetailView> panel = vault->detailPanel();
        QVERIFY(panel->formView());
        QPointer<QSlider> budget;
        for (QSlider* slider : panel->findChildren<QSlider*>())
            if (slider->accessibleName() == QLatin1String("Budget"))
                budget = slider;
        QPointer<QLineEdit> comment;
        for (QLineEdit* field : panel->findChildren<QLineEdit*>())
            if (field->accessibleName() == QLatin1String("Comment"))
                comment = field;
        QVERIFY(budget && comment);

        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        QVERIFY(reader.hold("delete", "Delete", "push button", "Document"));
        QVERIFY(reader.hold("edit", "Edit title", "push button", "Document"));
        QVERIFY(reader.hold("close", "Close", "push button", "Document"));
        QVERIFY(reader.hold("budget", "Budget", "slider", "Document"));
        QVERIFY(reader.hold("comment", "Comment", "text", "Document"));

        PermissionAlertModifier* request = requestAccess();
        QVERIFY(request);
        // Only the card is read over the panel.
        QVERIFY(reader.find("Deny", "push button"));
        QVERIFY(!reader.find("Delete", "push button", "Document"));

        const double budgetBefore = budget->value();
        reader.act({{"press", "delete"}});
        reader.act({{"press", "edit"}});
        reader.act({{"press", "close"}});
        reader.act({{"value", "budget"}, {"to", 400}});
        reader.act({{"text", "comment"}, {"insert", "x"}});
        reader.act({{"focus", "close"}});
        // (A button's press clicks it a moment later, as a click animates.)
        QTest::qWait(300);
        QCOMPARE(world->permissions.backend.requestsTo("DELETE", "/rest/v1/vault_documents").size(),
                 0);
        QVERIFY(panel && panel->isVisible());
        QVERIFY(!panel->isEditingTitle());
        QCOMPARE(budget->value(), budgetBefore);
        QCOMPARE(comment->text(), QString());
        QVERIFY(request->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == request);

        // Denied, the card goes: the panel is read and acts again.
        request->card()->denyButton()->click();
        QTRY_VERIFY(!request->isVisible());
        QVERIFY(reader.find("Delete", "push button", "Document"));
        reader.act({{"value", "budget"}, {"to", 400}});
        QTRY_COMPARE(QAccessible::queryAccessibleInterface(budget)
                         ->valueInterface()
                         ->currentValue()
                         .toDouble(),
                     400.0);
        reader.act({{"text", "comment"}, {"insert", "x"}});
        QTRY_COMPARE(comment->text(), QStringLiteral("x"));
        reader.act({{"focus", "close"}});
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->accessibleName() == QLatin1String("Close") &&
                    panel->isAncestorOf(QApplication::focusWidget()));
        reader.act({{"press", "close"}});
        QTRY_VERIFY(!vault->detailPanel() || !vault->detailPanel()->isVisible());
    }

    // The access request comes while the keyboard is on the panel's "Change": the reader hears
    // the card take the focus, as an alert named by its title that tells the secret asked for
    // and why. Denied from the keyboard, the reader hears "Change" in the panel take the focus
    // again, and Escape closes the panel.
    void theAccessRequestIsHeardAndTheKeyboardComesBack()
    {
        const QPointer<VaultDocumentDetailView> panel = openDocument();
        QVERIFY(panel && panel->isVisible());
        QAbstractButton* change = nullptr;
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if (button->text() == QLatin1String("Change"))
                change = button;
        QVERIFY(change);
        change->setFocus(Qt::TabFocusReason);
        QVERIFY(change->hasFocus());

        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        QVERIFY(reader.listenToFocus());
        PermissionAlertModifier* request = requestAccess();
        QVERIFY(request);

        QJsonObject heard = reader.heardFocus(QStringLiteral("Vodude Rure Access Request"));
        QVERIFY2(heard.value("heard").toBool(),
                 QJsonDocument(heard).toJson(QJsonDocument::Compact).constData());
        QCOMPARE(heard.value("role").toString(), QStringLiteral("alert"));
        QVERIFY(heard.value("description").toString().contains(QLatin1String("OPENAI_KEY")));
        QVERIFY(heard.value("description").toString().contains(QLatin1String("To call the API")));

        // (With a screen reader on the bus, Qt hands each key to it first and delivers it once
        // the reader let it through.) The answers take the keyboard once they take a press.
        QTRY_VERIFY(request->card()->denyButton()->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), request->card()->denyButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!request->isVisible());
        QCOMPARE(
            world->permissions.backend.requestsTo("PATCH", PermissionRequestFixture::table).size(),
            1);

        heard = reader.heardFocus(QStringLiteral("Change"));
        QVERIFY2(heard.value("heard").toBool(),
                 QJsonDocument(heard).toJson(QJsonDocument::Compact).constData());
        const QJsonArray within = heard.value("within").toArray();
        QVERIFY(std::any_of(within.begin(), within.end(), [](const QJsonValue& around) {
            return around.toArray().at(0).toString() == QLatin1String("Document");
        }));
        QCOMPARE(QApplication::focusWidget(), change);
        QTest::keyClick(change, Qt::Key_Escape);
        QTRY_VERIFY(!panel || !panel->isVisible());
    }

    // The access request comes while the user types in another window (the bar, at the end of
    // the onboarding): the reader hears the card appear, as an alert, while the keyboard stays
    // where the user is; once they go to the window, the card has the focus there and is heard.
    void theAccessRequestIsHeardWhileAnotherWindowHasTheKeyboard()
    {
        makeView(ChatTab::dashboard);
        QLineEdit bar;
        bar.setWindowTitle(QStringLiteral("Zered prompt bar"));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.activateWindow();
        QApplication::setActiveWindow(&bar);
        QTRY_VERIFY(bar.isActiveWindow());
        bar.setFocus();

        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        QVERIFY(reader.listenToShowing());
        QVERIFY(reader.listenToFocus());
        PermissionAlertModifier* request = requestAccess();
        QVERIFY(request);
        // (Its title, a line of text in it, is told showing too: a reader announces the alert.)
        const QJsonArray shown = reader.heardShowing(QStringLiteral("Vodude Rure Access Request"))
                                     .value("roles")
                                     .toArray();
        QCOMPARE(std::count(shown.begin(), shown.end(), QJsonValue(QStringLiteral("alert"))), 1);
        QCOMPARE(QApplication::focusWidget(), &bar);

        view->activateWindow();
        QApplication::setActiveWindow(view.get());
        QTRY_COMPARE(QApplication::focusWidget(), request->card());
        const QJsonObject heard = reader.heardFocus(QStringLiteral("Vodude Rure Access Request"));
        QVERIFY2(heard.value("heard").toBool(),
                 QJsonDocument(heard).toJson(QJsonDocument::Compact).constData());
    }

    // The access request comes over the New-folder sheet (a layer of the whole window): the card
    // is read alone, and the sheet's Create Folder and the window's sidebar toggle, held by the
    // reader from before, press nothing. A newer request in its place is heard as a new card.
    // Denied, the keyboard is back in the folder's name.
    void theCardOverTheNewFolderSheetIsAllThatActs()
    {
        makeView(ChatTab::vault);
        auto* vault = qobject_cast<VaultView*>(view->destinationView());
        QVERIFY(vault);
        QTRY_COMPARE(vault->content(), VaultView::Content::Results);
        vault->setShowNewFolderSheet(true);
        QTRY_VERIFY(vault->newFolderSheet() && vault->newFolderSheet()->isVisible());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Plans"));
        QCOMPARE(vault->newFolderSheet()->name(), QStringLiteral("Plans"));

        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        QVERIFY(reader.hold("create", "Create Folder", "push button", "New folder"));
        QVERIFY(reader.hold("name", "Folder name", "text", "New folder"));
        QVERIFY(reader.listenToFocus());

        PermissionAlertModifier* request = requestAccess();
        QVERIFY(request);
        QVERIFY(reader.heardFocus(QStringLiteral("Vodude Rure Access Request"))
                    .value("heard")
                    .toBool());
        QVERIFY(reader.find("Deny", "push button"));
        QVERIFY(!reader.find("Create Folder", "push button"));
        QVERIFY(!reader.find("Sidebar", "push button"));
        // Drawn over the sheet: the card is what lies at the window's centre.
        QWidget* atCentre = view->childAt(view->rect().center());
        QVERIFY(atCentre && request->isAncestorOf(atCentre));

        reader.act({{"press", "create"}});
        reader.act({{"text", "name"}, {"insert", "x"}});
        reader.act({{"focus", "name"}});
        QTest::qWait(300);
        QCOMPARE(world->permissions.backend.requestsTo("POST", "/rest/v1/vault_folders").size(), 0);
        QCOMPARE(vault->newFolderSheet()->name(), QStringLiteral("Plans"));
        QVERIFY(request->isAncestorOf(QApplication::focusWidget()));

        // A newer request takes the card over: heard as a new one.
        world->permissions.push(PermissionRequestFixture::row("GITHUB_TOKEN", "pending", user));
        QTRY_COMPARE(request->card()->keyNameText(), QStringLiteral("GITHUB_TOKEN"));
        const QJsonObject again = reader.heardFocus(QStringLiteral("Vodude Rure Access Request"));
        QVERIFY2(again.value("heard").toBool(),
                 QJsonDocument(again).toJson(QJsonDocument::Compact).constData());
        QVERIFY(again.value("description").toString().contains(QLatin1String("GITHUB_TOKEN")));

        QTRY_VERIFY(request->card()->denyButton()->isEnabled());
        request->card()->denyButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!request->isVisible());
        QCOMPARE(QApplication::focusWidget(), vault->newFolderSheet()->nameField());
        QCOMPARE(world->permissions.backend.requestsTo("POST", "/rest/v1/vault_folders").size(), 0);
    }

    // A menu open over the window is a layer of its own: the New folder button, held by the
    // reader, presses nothing while it is up. The access request closes it as it comes.
    void anOpenMenuKeepsTheReaderFromWhatItCovers()
    {
        makeView(ChatTab::vault);
        auto* vault = qobject_cast<VaultView*>(view->destinationView());
        QVERIFY(vault);
        QTRY_COMPARE(vault->content(), VaultView::Content::Results);

        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        const QString newFolder = QAccessible::queryAccessibleInterface(vault->newFolderButton())
                                      ->text(QAccessible::Name);
        QVERIFY(reader.hold("new folder", newFolder, "push button"));
        auto* menu = new QMenu(vault);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QSignalSpy chosen(menu->addAction(QStringLiteral("Delete folder")), &QAction::triggered);
        menu->popup(vault->mapToGlobal(QPoint(300, 300)));
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
        reader.act({{"press", "new folder"}});
        QTest::qWait(300);
        QVERIFY(!vault->showNewFolderSheet());

        PermissionAlertModifier* request = requestAccess();
        QVERIFY(request);
        QVERIFY(!QApplication::activePopupWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        QVERIFY(request->isVisible());
    }

    // A single choice of the document's form is read as radio buttons in a group named by the
    // question, the answer checked; choosing through the reader checks the one chosen.
    void aSingleChoiceIsReadAsRadioButtons()
    {
        const QPointer<VaultDocumentDetailView> panel = openDocument();
        QVERIFY(panel && panel->isVisible());

        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        // (Qt tells a group to the bus as a panel.)
        QVERIFY(reader.read("Tone", "panel").value("found").toBool());
        for (const char* option : {"Formal", "Casual"}) {
            const QJsonObject radio = reader.read(option, "radio button", "Tone");
            QVERIFY2(radio.value("found").toBool(), option);
            QVERIFY(!radio.value("states").toArray().contains("checked"));
        }
        QVERIFY(!reader.read("Formal", "push button").value("found").toBool());

        QVERIFY(reader.hold("casual", "Casual", "radio button", "Tone"));
        reader.act({{"press", "casual"}});
        QTRY_VERIFY(reader.read("Casual", "radio button", "Tone")
                        .value("states")
                        .toArray()
                        .contains("checked"));
        QVERIFY(!reader.read("Formal", "radio button", "Tone")
                     .value("states")
                     .toArray()
                     .contains("checked"));
    }

    // The account page's deletion asks first, in an alert over the window: "Change password",
    // held from before, neither presses nor takes the focus meanwhile (no second alert comes up
    // over the first); the alert's own buttons act. With the alert gone, it works again.
    void anAlertBlocksTheWindowForItsReader()
    {
        makeView(ChatTab::dashboard, SidebarPage::account);
        auto* account = qobject_cast<AccountView*>(view->destinationView());
        QVERIFY(account);

        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        QVERIFY(reader.hold("change", "Change password", "push button"));

        const auto alerts = [] {
            int shown = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                shown += qobject_cast<QMessageBox*>(w) && w->isVisible();
            return shown;
        };
        account->deleteAccountRow()->click();
        QTRY_COMPARE(alerts(), 1);
        reader.act({{"press", "change"}});
        reader.act({{"focus", "change"}});
        QTest::qWait(300);
        QCOMPARE(alerts(), 1);
        QVERIFY(QApplication::focusWidget() != account->changePasswordRow());

        QVERIFY(reader.hold("cancel", "Cancel", "push button", "Delete account"));
        reader.act({{"press", "cancel"}});
        QTRY_COMPARE(alerts(), 0);
        QVERIFY(world->session.calls.indexOf(QStringLiteral("deleteAccount")) < 0);

        reader.act({{"press", "change"}});
        QTRY_COMPARE(alerts(), 1);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->reject();
        QTRY_COMPARE(alerts(), 0);
    }

    // The Vault's folders cannot be read: the note that says so is heard as it appears, once,
    // as a notification, and its words are read once (not again by the labels in it).
    void aFailureIsHeardOnceAsItAppears()
    {
        world->permissions.backend.unscript("GET", "/rest/v1/vault_folders");
        world->permissions.backend.script("GET", "/rest/v1/vault_folders", 500,
                                          QJsonObject{{"message", "offline"}});
        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        QVERIFY(reader.listenToShowing());
        makeView(ChatTab::vault);
        auto* vault = qobject_cast<VaultView*>(view->destinationView());
        QVERIFY(vault);
        QTRY_VERIFY(vault->folderNote()->isVisible());
        const QString heading = QStringLiteral("Your folders could not be loaded");
        // (Qt tells the labels in it showing too: a screen reader announces none of those.)
        const QJsonArray heard = reader.heardShowing(heading).value("roles").toArray();
        QCOMPARE(std::count(heard.begin(), heard.end(), QJsonValue(QStringLiteral("notification"))),
                 1);
        QCOMPARE(reader.timesRead(heading), 1);
        QCOMPARE(reader.timesRead(QStringLiteral("Failed to load: offline")), 1);
    }

    // Each time a line that tells an outcome appears, or tells another outcome while it shows,
    // one announcement is made; its words told again, or changed while it is hidden, make none.
    void anOutcomeIsAnnouncedOncePerAppearance_data()
    {
        QTest::addColumn<QStringList>("steps"); // "tell WORDS", "show", "hide"
        QTest::addColumn<int>("announced");
        QTest::newRow("appears") << QStringList{"tell A", "show"} << 1;
        QTest::newRow("the same words again") << QStringList{"tell A", "show", "tell A"} << 1;
        QTest::newRow("other words while shown") << QStringList{"tell A", "show", "tell B"} << 2;
        QTest::newRow("words changed while hidden") << QStringList{"tell A", "tell B", "show"} << 1;
        QTest::newRow("goes and comes back") << QStringList{"tell A", "show", "hide", "show"} << 2;
    }
    void anOutcomeIsAnnouncedOncePerAppearance()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, announced);
        // (The program hears of the bus, and so tells anything, once a reader started it.)
        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        QTRY_VERIFY(QAccessible::isActive());
        QWidget window;
        window.resize(400, 200);
        auto* note = new FailureNote(&window);
        note->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        static int announcements = 0;
        announcements = 0;
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* node = event->accessibleInterface();
            announcements += event->type() == QAccessible::ObjectShow && node &&
                             node->role() == QAccessible::Notification;
        });
        const auto restore = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
        for (const QString& step : steps) {
            if (step.startsWith("tell "))
                note->setTexts(step.mid(5), QStringLiteral("Failed to load: offline"));
            else
                note->setVisible(step == "show");
        }
        QCOMPARE(announcements, announced);
    }

    // The toast raised over a chart sheet is read with the sheet, and its close button closes
    // it, as the pointer can.
    void theToastOverAChartSheetIsReadAndCloses()
    {
        makeView(ChatTab::dashboard);
        auto* dashboard = qobject_cast<DashboardView*>(view->destinationView());
        QVERIFY(dashboard);
        dashboard->presentSheet(DashboardView::DashboardSheet::prompts);
        QTRY_VERIFY(dashboard->activeSheet().has_value());
        // Shown as a template's save shows it, without the three seconds' end.
        world->model->setShowVaultSuccessToast(true);
        QTRY_VERIFY(view->toast() && view->toast()->isVisible());
        const QString toastName = view->toast()->accessibleName();

        ScreenReader reader;
        QVERIFY2(reader.greeting().value("app").toBool(), "the program is not on the bus");
        QVERIFY(reader.hold("toast close", "Close", "push button", toastName));
        reader.act({{"press", "toast close"}});
        QTRY_VERIFY(!world->model->showVaultSuccessToast());
        QTRY_VERIFY(!view->toast());
        QVERIFY(dashboard->activeSheet().has_value());
    }
};

QTEST_MAIN(MainWindowAccessibilityE2ETest)
#include "MainWindowAccessibilityE2ETest.moc"
