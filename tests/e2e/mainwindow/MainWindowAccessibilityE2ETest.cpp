// The main window as a screen reader meets it from outside the process, over AT-SPI (pyatspi,
// tests/e2e/mainwindow/screen_reader_atspi.py), with the nodes it met kept across changes: what
// a layer or an alert covers refuses to act until it goes, however the reader holds it, and what
// lies over a sheet (the saved-to-Vault toast) is read and acts. The access request is heard as
// it comes and the keyboard is heard back where it was after it; a form's single choice is read
// as radio buttons.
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
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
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
        QTest::qWaitFor(
            [vault] { return vault->detailPanel() && vault->detailPanel()->isVisible(); });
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
        // the reader let it through.)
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
