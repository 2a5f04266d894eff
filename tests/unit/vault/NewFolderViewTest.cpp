// The new-folder sheet: when it may create, what it sends, and how it ends.
#include "VaultTabFixture.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "vault/NewFolderView.h"

#include <QLineEdit>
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

    void refusalKeepsTheName()
    {
        f->backend->script("POST", foldersPath, 409, QJsonObject{{"message", "duplicate"}});
        QTest::keyClicks(sheet->nameField(), "Taken");
        sheet->createButton()->click();
        QTRY_VERIFY(!sheet->isSaving());
        QVERIFY(events.isEmpty());
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Taken"));
        QCOMPARE(sheet->createButton()->text(), QStringLiteral("Create Folder"));
        QVERIFY(sheet->createButton()->isEnabled());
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
