// The new-folder sheet: when it may create, what it sends, and how it ends.
#include "../../support/UserActions.h"
#include "VaultTabFixture.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "platform/Log.h"
#include "support/RecordPrinters.h"
#include "vault/FailureNote.h"
#include "vault/NewFolderView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

class NewFolderViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VaultTabFixture> f;
    std::unique_ptr<QWidget> host;
    QPointer<NewFolderView> sheet;
    QList<VaultFolder> created;
    QStringList events;

    void build()
    {
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        sheet = new NewFolderView(
            vaultUser,
            [this](const VaultFolder& folder) {
                created.append(folder);
                events.append("onCreate");
            },
            host.get(), f->vault);
        connect(sheet, &ModalLayer::dismissRequested, this, [this] { events.append("dismiss"); });
        host->show();
    }

private Q_SLOTS:
    void initTestCase() { Fonts::registerBundledFonts(); }
    void init()
    {
        f = std::make_unique<VaultTabFixture>();
        QVERIFY(f->start());
        created.clear();
        events.clear();
        build();
    }
    void cleanup()
    {
        host.reset();
        f.reset();
    }

    void createButtonFollowsTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("three spaces") << "   " << true;
        QTest::newRow("a name") << "Projects" << true;
    }
    void createButtonFollowsTheName()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QTest::keyClicks(sheet->nameField(), name);
        QCOMPARE(sheet->createButton()->isEnabled(), enabled);
        QCOMPARE(sheet->createButton()->look().fill,
                 enabled ? QColor(Qt::black) : Color::hex("#A1A1A6"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QCOMPARE(sheet->isSaving(), enabled);
        if (enabled)
            QTRY_COMPARE(f->backend->requestsTo("POST", foldersPath).size(), 1);
        else
            QVERIFY(f->backend->requestsTo("POST", foldersPath).isEmpty());
    }

    void sendsTheNameOnceAndCallsBackBeforeClosing()
    {
        const QUuid id = QUuid::createUuid();
        f->backend->script("POST", foldersPath, jsonReply(201, folderRow(id, "  Spaced  "), true));
        QTest::keyClicks(sheet->nameField(), "  Spaced  ");
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QVERIFY(sheet->isSaving());
        QCOMPARE(sheet->createButton()->text(), QStringLiteral("Creating..."));
        QVERIFY(!sheet->createButton()->isEnabled());
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        sheet->createButton()->click();
        QTRY_COMPARE(f->backend->requestsTo("POST", foldersPath).size(), 1);
        const QJsonObject body = f->backend->requestsTo("POST", foldersPath)[0].json().toObject();
        QCOMPARE(body.value("name").toString(), QStringLiteral("  Spaced  "));
        QCOMPARE(body.value("user_id").toString().toLower(), lowerId(vaultUser));
        QVERIFY(!body.contains("parent_id"));
        f->backend->releaseHeld();
        QTRY_COMPARE(events, (QStringList{"onCreate", "dismiss"}));
        // The presses made while saving sent nothing: one request was answered, and only one came.
        QCOMPARE(f->backend->requestsTo("POST", foldersPath).size(), 1);
        QCOMPARE(created.constFirst().id, id);
        QVERIFY(!sheet->isSaving());
    }

    // Created from the keyboard: the sheet opens with it in the name, Tab reaches Create Folder,
    // Space creates. The button is busy while the folder is made, and the keyboard stays in the
    // sheet rather than going to the window's sidebar toggle under it: Escape still closes it.
    void createdFromTheKeyboardTheKeyboardStaysInTheSheet()
    {
        // Under the sheet, next after it in the window's focus order.
        auto* sidebar = new QPushButton(QStringLiteral("Sidebar"), host.get());
        sidebar->show();
        sheet->raise();
        QApplication::setActiveWindow(host.get());
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        QCOMPARE(QApplication::focusWidget(), sheet->nameField());
        QTest::keyClicks(QApplication::focusWidget(), "Plans");
        while (QApplication::focusWidget() != sheet->createButton()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(sheet->isSaving());
        QVERIFY(!sheet->createButton()->isEnabled());
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(events, QStringList{"dismiss"});
    }

    // How the backend ends a creation, and what the sheet then says: a refusal, also a late one,
    // is told with the backend's reason; an answer lost on the way is settled by reading the
    // folder back, found (created, as if answered) or not readable (told as not known, never as
    // refused: the folder may be there).
    void tellsWhatBecameOfTheFolder_data()
    {
        QTest::addColumn<int>("postStatus"); // 0: the connection drops once the POST is in
        QTest::addColumn<bool>("late");
        QTest::addColumn<int>("readBackStatus");
        QTest::addColumn<QString>("heading"); // empty: created
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("logLine");
        const QString lostAndUnread = QStringLiteral(
            "The connection was lost before the backend answered, and whether it was saved "
            "could not be checked.");
        QTest::newRow("refused") << 500 << false << 0 << "The folder was not created"
                                 << "Folders are read-only for now"
                                 << "[NewFolderView] Folder creation failed: Folders are read-only "
                                    "for now";
        QTest::newRow("refused late")
            << 500 << true << 0 << "The folder was not created"
            << "Folders are read-only for now"
            << "[NewFolderView] Folder creation failed: Folders are read-only for now";
        // Not confirmed first; Create again reads the same id back, and finds the folder.
        QTest::newRow("answer lost, folder there when asked again") << 0 << false << 200 << ""
                                                                    << ""
                                                                    << "";
        QTest::newRow("answer lost, not readable")
            << 0 << false << 503 << "Not confirmed: the folder may not have been created"
            << lostAndUnread << "[NewFolderView] Folder creation not confirmed: " + lostAndUnread;
    }
    void tellsWhatBecameOfTheFolder()
    {
        QFETCH(int, postStatus);
        QFETCH(bool, late);
        QFETCH(int, readBackStatus);
        QFETCH(QString, heading);
        QFETCH(QString, reason);
        QFETCH(QString, logLine);
        QUuid id;
        if (postStatus == 0) {
            RecordingBackend::Reply dropped;
            dropped.drop = true;
            f->backend->script("POST", foldersPath, dropped);
            f->backend->script("GET", foldersPath,
                               jsonReply(503, QJsonObject{{"message", "down"}}));
        } else {
            f->backend->script("POST", foldersPath,
                               jsonReply(postStatus,
                                         QJsonObject{{"message", "Folders are read-only for now"}},
                                         late));
        }
        LogCapture log;
        QTest::keyClicks(sheet->nameField(), "Taken");
        sheet->createButton()->click();
        if (late) {
            QTRY_COMPARE(f->backend->requestsTo("POST", foldersPath).size(), 1);
            QTest::qWait(200);
            QVERIFY(sheet->isSaving());
            QVERIFY(sheet->failureNote()->isHidden());
            f->backend->releaseHeld();
        }
        QTRY_VERIFY(!sheet->isSaving());
        if (postStatus == 0 && readBackStatus == 200) {
            // The read-back finds the folder by the id the sheet's first request gave it.
            QVERIFY(!sheet->failureNote()->isHidden());
            id = QUuid::fromString(f->backend->requestsTo("POST", foldersPath)
                                       .constFirst()
                                       .json()
                                       .toObject()
                                       .value("id")
                                       .toString());
            f->backend->script("GET", foldersPath,
                               jsonReply(200, QJsonArray{folderRow(id, "Taken")}));
            sheet->createButton()->click();
            QTRY_VERIFY(!sheet->isSaving());
            QCOMPARE(f->backend->requestsTo("POST", foldersPath).size(), 1);
        }
        if (heading.isEmpty()) {
            QCOMPARE(events, (QStringList{"onCreate", "dismiss"}));
            QCOMPARE(created.constFirst().id, id);
            QVERIFY(sheet->failureNote()->isHidden());
            return;
        }
        QVERIFY(events.isEmpty());
        QVERIFY(!sheet->failureNote()->isHidden());
        QCOMPARE(sheet->failureNote()->heading(), heading);
        QCOMPARE(sheet->failureNote()->reason(), reason);
        QVERIFY(testsupport::heardAsOutcome(sheet->failureNote(), heading));
        QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
        // Everything needed to try again is still there.
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Taken"));
        QCOMPARE(sheet->createButton()->text(), QStringLiteral("Create Folder"));
        QVERIFY(sheet->createButton()->isEnabled());
        // The note fits inside the card, above the buttons.
        const QRect note = sheet->failureNote()->geometry();
        QVERIFY(sheet->card()->rect().contains(note));
        QVERIFY(note.bottom() < sheet->createButton()->mapTo(sheet->card(), QPoint(0, 0)).y());
    }

    // The note speaks of the name that was sent: it goes once the name is edited or sent again.
    void theNoteGoesWhenTheNameChangesOrIsSentAgain_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("edited") << true;
        QTest::newRow("sent again") << false;
    }
    void theNoteGoesWhenTheNameChangesOrIsSentAgain()
    {
        QFETCH(bool, edit);
        f->backend->script("POST", foldersPath, 500, QJsonObject{{"message", "busy"}});
        QTest::keyClicks(sheet->nameField(), "Taken");
        sheet->createButton()->click();
        QTRY_VERIFY(!sheet->failureNote()->isHidden());
        f->backend->script("POST", foldersPath,
                           jsonReply(500, QJsonObject{{"message", "busy"}}, true));
        if (edit) {
            QTest::keyClick(sheet->nameField(), Qt::Key_Backspace);
            QVERIFY(sheet->failureNote()->isHidden());
            QCOMPARE(sheet->nameField()->text(), QStringLiteral("Take"));
            return;
        }
        sheet->createButton()->click();
        QVERIFY(sheet->isSaving());
        QVERIFY(sheet->failureNote()->isHidden());
        QTRY_COMPARE(f->backend->requestsTo("POST", foldersPath).size(), 2);
        f->backend->releaseHeld();
        QTRY_VERIFY(!sheet->failureNote()->isHidden());
    }

    void cancelCloseAndEscapeSendNothing()
    {
        QTest::keyClicks(sheet->nameField(), "Draft");
        sheet->cancelButton()->click();
        sheet->closeButton()->click();
        QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
        QCOMPARE(events, (QStringList{"dismiss", "dismiss", "dismiss"}));
        QVERIFY(f->backend->requests().isEmpty());
    }
};

QTEST_MAIN(NewFolderViewTest)
#include "NewFolderViewTest.moc"
