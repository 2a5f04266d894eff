// Quitting and signing out with an edit not stored: the user is asked first (Save, Discard,
// Cancel), by every road that quits or signs out, about every edit wherever it waits.
#include "../../support/UserActions.h"
#include "SignedInWorld.h"

#include "app/AppDelegate.h"
#include "app/ContentView.h"
#include "dashboard/TemplatesView.h"
#include "mainwindow/AccountView.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/ChatView.h"
#include "mainwindow/UnsavedEditsDialog.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"
#include "vault/UnsavedEdits.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

using namespace zered;
using namespace zered::testsupport;

namespace {

const QString editedTitle = QStringLiteral("Edited before leaving");

struct Window
{
    SignedInWorld world;
    QMainWindow* main = nullptr;
    ContentView* view = nullptr;
    int quits = 0;
    // The title of the document edited or answered.
    QString documentTitle;

    bool open()
    {
        world.templateCount = 1;
        if (!world.start(true))
            return false;
        world.backend.script("POST", "/auth/v1/logout", 204, QJsonObject{});
        world.client->realtime().setJoinTimeout(std::chrono::seconds(30));
        main = new QMainWindow;
        view =
            new ContentView(new AuthViewModel(&world.client->auth(), world.history.get(), nullptr),
                            *world.settings, world.services());
        main->setCentralWidget(view);
        AppDelegate::addApplicationMenu(main, [this] { ++quits; });
        main->resize(1100, 720);
        main->show();
        if (!QTest::qWaitFor([&] { return view->route() == ContentView::Route::AuthenticatedRoot; },
                             20000))
            return false;
        // The start-up brings the bar forward; the user then comes back to the main window.
        if (!QTest::qWaitFor([] {
                const KeyablePanel* panel = WindowManager::shared().panel();
                return panel && panel->isVisible();
            }))
            return false;
        main->activateWindow();
        return QTest::qWaitForWindowActive(main);
    }
    ~Window() { delete main; }

    ChatView& chat() const
    {
        return qobject_cast<AuthenticatedRootView*>(view->screen())->chatView();
    }
    VaultView* vaultTab() const
    {
        chat().selectTab(ChatTab::vault);
        VaultView* vault = nullptr;
        if (!QTest::qWaitFor([&] {
                vault = qobject_cast<VaultView*>(chat().destinationView());
                return vault && vault->content() == VaultView::Content::Results;
            }))
            return nullptr;
        return vault;
    }
    TemplatesView* templatesTab() const
    {
        chat().selectTab(ChatTab::templates);
        TemplatesView* templates = nullptr;
        if (!QTest::qWaitFor([&] {
                templates = qobject_cast<TemplatesView*>(chat().destinationView());
                return templates && !templates->templates().isEmpty();
            }))
            return nullptr;
        return templates;
    }

    // An edit of a document's title, left where `where` says: in the Vault's or the Templates'
    // open panel, or kept from a panel closed earlier (then another tab is shown).
    bool edit(const QString& where)
    {
        VaultDocumentDetailView* panel = nullptr;
        if (where.startsWith(QLatin1String("vault"))) {
            VaultView* vault = vaultTab();
            if (!vault)
                return false;
            vault->setSelectedDocument(vault->viewModel().items().constFirst());
            panel = vault->detailPanel();
            documentTitle = panel->document().title;
            panel->setEditedTitle(editedTitle);
            if (where.endsWith(QLatin1String("kept")))
                vault->closeDocument();
        } else {
            TemplatesView* templates = templatesTab();
            if (!templates)
                return false;
            templates->openTemplate(templates->templates().constFirst());
            panel = qobject_cast<VaultDocumentDetailView*>(templates->detailPanel());
            documentTitle = panel->document().title;
            panel->setEditedTitle(editedTitle);
        }
        if (where.endsWith(QLatin1String("kept")))
            chat().selectTab(ChatTab::dashboard);
        return UnsavedEdits::shared().titles().size() == 1;
    }

    // An answer given in a document's form, its write answered by `reply` (later writes are
    // answered as scripted after it): still being written when `reply` is held, else told in the
    // panel as not stored.
    bool answer(RecordingBackend::Reply reply)
    {
        VaultView* vault = vaultTab();
        if (!vault)
            return false;
        world.backend.unscript("PATCH", documentsPath);
        world.backend.script("PATCH", documentsPath, reply);
        vault->setSelectedDocument(vault->viewModel().items().constFirst());
        VaultDocumentDetailView* panel = vault->detailPanel();
        documentTitle = panel->document().title;
        InteractiveResponse answers = InteractiveResponse::withEmptyMaps();
        answers.toggleValues = QMap<QString, bool>{{QStringLiteral("q1"), true}};
        panel->applyFormResponses(answers);
        if (!reply.hold && !QTest::qWaitFor([&] { return !panel->notStoredText().isEmpty(); }))
            return false;
        return UnsavedEdits::shared().titles() == QStringList{documentTitle};
    }

    // Quits or signs out by `road`.
    void leave(const QString& road)
    {
        if (road == QLatin1String("Ctrl+Q")) {
            QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
        } else if (road == QLatin1String("menu")) {
            main->findChild<QAction*>(QStringLiteral("quitAction"))->trigger();
        } else if (road == QLatin1String("top bar")) {
            chat().signOutButton()->click();
        } else {
            chat().navigate(SidebarPage::account);
            AccountView* account = nullptr;
            QTRY_VERIFY((account = qobject_cast<AccountView*>(chat().destinationView())));
            account->signOutRow()->click();
        }
    }
    bool left(const QString& road) const
    {
        return road == QLatin1String("Ctrl+Q") || road == QLatin1String("menu")
                   ? quits > 0
                   : view->route() == ContentView::Route::SignIn;
    }
    // What the writes to documents carried: a title, or "answers".
    QStringList storedTitles() const
    {
        QStringList titles;
        for (const RecordingBackend::Request& request :
             world.backend.requestsTo("PATCH", documentsPath)) {
            const QJsonObject written = request.json().toObject();
            titles.append(written.contains("interactive_responses")
                              ? QStringLiteral("answers")
                              : written.value("title").toString());
        }
        return titles;
    }
};

UnsavedEditsDialog* askedDialog()
{
    UnsavedEditsDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] { return (dialog = UnsavedEditsDialog::current()) && dialog->isVisible(); });
    return shown ? dialog : nullptr;
}

} // namespace

class UnsavedEditsLeaveTest : public QObject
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

    // Each road out, each answer: Save stores the edit and goes, Discard goes without it, Cancel
    // stays with the edit still there. The keyboard starts on Save (Return) and Escape cancels.
    void everyRoadOutAsksFirst_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("answer");
        for (const char* road : {"Ctrl+Q", "menu", "top bar", "account page"})
            for (const char* answer : {"Save", "Discard", "Cancel"})
                QTest::addRow("%s, %s", road, answer) << road << answer;
    }
    void everyRoadOutAsksFirst()
    {
        QFETCH(QString, road);
        QFETCH(QString, answer);
        Window window;
        QVERIFY(window.open());
        window.world.backend.script("PATCH", documentsPath, jsonReply(204));
        QVERIFY(window.edit(QStringLiteral("vault panel")));

        window.leave(road);
        UnsavedEditsDialog* dialog = askedDialog();
        QVERIFY(dialog);
        QVERIFY(!window.left(road));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->saveButton());
        // Named on the accessibility bus: the question, what it is about, and each answer.
        QAccessibleInterface* asked = QAccessible::queryAccessibleInterface(dialog);
        QVERIFY(asked->text(QAccessible::Name).startsWith(QStringLiteral("Save your edits")));
        QVERIFY(asked->text(QAccessible::Description).contains(QStringLiteral("not saved")));
        for (QPushButton* button :
             {dialog->saveButton(), dialog->discardButton(), dialog->cancelButton()})
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                     button->text());

        if (answer == QLatin1String("Save"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (answer == QLatin1String("Discard"))
            dialog->discardButton()->click();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);

        if (answer == QLatin1String("Cancel")) {
            QTRY_VERIFY(!UnsavedEditsDialog::current());
            QTest::qWait(200);
            QVERIFY(!window.left(road));
            QVERIFY(window.storedTitles().isEmpty());
            QCOMPARE(UnsavedEdits::shared().titles().size(), 1);
            return;
        }
        QTRY_VERIFY(window.left(road));
        QCOMPARE(window.quits, road == QLatin1String("Ctrl+Q") || road == QLatin1String("menu"));
        QCOMPARE(window.storedTitles(),
                 answer == QLatin1String("Save") ? QStringList{editedTitle} : QStringList{});
    }

    // Wherever the edit waits, Save stores it before the app goes; with nothing unsaved the app
    // goes without a word. A form's answers still being written at the quit are waited for, not
    // sent twice; answers refused and shown in their panel are sent again.
    void everyEditIsStored_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("written");
        for (const char* where : {"vault panel", "vault kept", "template panel", "template kept"})
            QTest::newRow(where) << where << QStringList{editedTitle};
        QTest::newRow("answers being written") << "answers being written" << QStringList{"answers"};
        QTest::newRow("answers refused") << "answers refused" << QStringList{"answers", "answers"};
        QTest::newRow("no edit") << QString() << QStringList{};
    }
    void everyEditIsStored()
    {
        QFETCH(QString, where);
        QFETCH(QStringList, written);
        Window window;
        QVERIFY(window.open());
        window.world.backend.script("PATCH", documentsPath, jsonReply(204));
        const bool held = where == QLatin1String("answers being written");
        if (where.startsWith(QLatin1String("answers"))) {
            QVERIFY(window.answer(
                held ? jsonReply(204, {}, true)
                     : jsonReply(503, QJsonObject{{"message", "Service unavailable"}})));
            window.world.backend.script("PATCH", documentsPath, jsonReply(204));
        } else if (!where.isEmpty()) {
            QVERIFY(window.edit(where));
        }
        window.leave(QStringLiteral("menu"));
        if (where.isEmpty()) {
            QTRY_COMPARE(window.quits, 1);
            QVERIFY(!UnsavedEditsDialog::current());
            return;
        }
        UnsavedEditsDialog* dialog = askedDialog();
        QVERIFY(dialog);
        // Named by the document's title.
        QVERIFY2(dialog->accessibleDescription().contains(window.documentTitle),
                 qPrintable(dialog->accessibleDescription()));
        dialog->saveButton()->click();
        if (held) {
            // Not gone before the write under way is stored.
            QTest::qWait(200);
            QCOMPARE(window.quits, 0);
            window.world.backend.releaseHeld();
        }
        QTRY_COMPARE(window.quits, 1);
        QCOMPARE(window.storedTitles(), written);
        QVERIFY(!UnsavedEdits::shared().any());
    }

    // A save the backend refuses (a title's, or a form's answers sent again) stops the quit and
    // says why; the edit stays, and the next answer is the user's again.
    void aRefusedSaveStopsTheQuit_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("title kept") << false;
        QTest::newRow("answers refused") << true;
    }
    void aRefusedSaveStopsTheQuit()
    {
        QFETCH(bool, answers);
        Window window;
        QVERIFY(window.open());
        const RecordingBackend::Reply refused =
            jsonReply(503, QJsonObject{{"message", "Service unavailable"}});
        if (answers) {
            QVERIFY(window.answer(refused));
        } else {
            window.world.backend.script("PATCH", documentsPath, refused);
            QVERIFY(window.edit(QStringLiteral("vault kept")));
        }
        window.leave(QStringLiteral("Ctrl+Q"));
        UnsavedEditsDialog* dialog = askedDialog();
        QVERIFY(dialog);
        dialog->saveButton()->click();
        QTRY_VERIFY(!dialog->failureText().isEmpty());
        QVERIFY2(dialog->failureText().contains(QStringLiteral("Zered is still open")),
                 qPrintable(dialog->failureText()));
        QVERIFY2(dialog->failureText().contains(answers ? QStringLiteral("Failed to save answers")
                                                        : QStringLiteral("Failed to save")),
                 qPrintable(dialog->failureText()));
        // Every line of why shows, none cut by the dialog's edge.
        const auto* why = dialog->findChild<QLabel*>(QStringLiteral("unsavedEditsFailure"));
        QTRY_VERIFY(why->height() >= why->heightForWidth(why->width()));
        // Heard once, as it appears, as the other outcome lines are.
        QVERIFY(testsupport::heardAsOutcome(
            dialog->findChild<QLabel*>(QStringLiteral("unsavedEditsFailure")),
            dialog->failureText()));
        QCOMPARE(window.quits, 0);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->saveButton());
        QCOMPARE(UnsavedEdits::shared().titles().size(), 1);
        // A second Ctrl+Q while it asks brings the same question forward.
        QTest::keyClick(window.main, Qt::Key_Q, Qt::ControlModifier);
        QTest::qWait(100);
        QCOMPARE(UnsavedEditsDialog::current(), dialog);
        dialog->discardButton()->click();
        QTRY_COMPARE(window.quits, 1);
    }

    // An edit kept from a panel closed earlier comes back with a note that it is not saved yet.
    void aKeptEditReopensWithItsNote()
    {
        Window window;
        QVERIFY(window.open());
        QVERIFY(window.edit(QStringLiteral("vault kept")));
        VaultView* vault = window.vaultTab();
        QVERIFY(vault);
        vault->setSelectedDocument(vault->viewModel().items().constFirst());
        VaultDocumentDetailView* panel = vault->detailPanel();
        QCOMPARE(panel->editedTitle(), editedTitle);
        QTRY_VERIFY(panel->notStoredNote()->isVisible());
        QStringList texts;
        for (const QLabel* label : panel->notStoredNote()->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY2(texts.contains(QStringLiteral("Not saved yet")), qPrintable(texts.join('|')));
        // Still one edit, now in the open panel.
        QCOMPARE(UnsavedEdits::shared().titles().size(), 1);
    }
};

QTEST_MAIN(UnsavedEditsLeaveTest)
#include "UnsavedEditsLeaveTest.moc"
