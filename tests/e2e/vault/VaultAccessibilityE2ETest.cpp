// The Vault grid as a screen reader meets it: read from outside the process over AT-SPI
// (pyatspi, tests/e2e/vault/vault_cards_atspi.py), the list "Documents" holds one named,
// pressable card per document shown, and pressing one opens it. The card the ring is on and the
// chosen folder are marked on the bus, and an open document panel hides what it covers; its
// folder menu is read as a popup menu.
#include "../../unit/vault/VaultTabFixture.h"
#include "../support/AtSpiSupport.h"

#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/Transition.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/FolderFilterPill.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultGridView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {

// What the script read; the event loop runs meanwhile, since this process answers its questions.
QJsonObject readOverAtSpi(const QStringList& extra = {})
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(ATSPI_SCRIPT), QCoreApplication::applicationName()} +
                     extra);
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000))
        qFatal("the AT-SPI reader did not finish");
    const QByteArray out = reader.readAllStandardOutput();
    if (reader.exitCode() != 0)
        qWarning().noquote() << "AT-SPI reader:" << reader.readAllStandardError();
    return QJsonDocument::fromJson(out.trimmed().split('\n').constLast()).object();
}

QStringList names(const QJsonObject& read)
{
    QStringList out;
    for (const QJsonValue& card : read.value(QStringLiteral("cards")).toArray())
        out.append(card.toObject().value(QStringLiteral("name")).toString());
    return out;
}

// The first node of the dump with this name (an empty object when there is none).
QJsonObject node(const QJsonObject& read, const QString& name)
{
    for (const QJsonValue& value : read.value(QStringLiteral("nodes")).toArray())
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject();
    return {};
}

// The nodes of the dump with this name and role.
QList<QJsonObject> nodes(const QJsonObject& read, const QString& name, const QString& role)
{
    QList<QJsonObject> out;
    for (const QJsonValue& value : read.value(QStringLiteral("nodes")).toArray()) {
        const QJsonObject n = value.toObject();
        if (n.value(QStringLiteral("name")).toString() == name &&
            n.value(QStringLiteral("role")).toString() == role)
            out.append(n);
    }
    return out;
}

// Shown and active, as the window a user works in (no window manager on the test's X server
// gives it the focus by itself).
bool showActive(QWidget& view)
{
    view.setWindowTitle(QStringLiteral("Vault"));
    view.resize(900, 900);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    view.activateWindow();
    QApplication::setActiveWindow(&view);
    return QTest::qWaitFor([&view] { return view.isActiveWindow(); });
}

bool has(const QJsonObject& node, const char* state)
{
    return node.value(QStringLiteral("states")).toArray().contains(QLatin1String(state));
}

} // namespace

class VaultAccessibilityE2ETest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = e2e::atSpiMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
    }

    void cardsAreNamedPressableNodes()
    {
        VaultTabFixture f;
        QVERIFY(f.start());
        const QList<VaultDocument> documents{
            vaultDocument("Launch plan"), vaultDocument("R&D notes"), vaultDocument("Groceries")};
        f.backend->script("GET", documentsPath, 200, documentRows(documents));
        f.backend->script("GET", foldersPath, 200, QJsonArray{});
        VaultView view(vaultUser, *f.chat, VaultViewServices{f.vault, f.strings, f.previewLoader});
        view.setWindowTitle(QStringLiteral("Vault"));
        view.resize(900, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.content(), VaultView::Content::Results);

        const QJsonObject read = readOverAtSpi();
        QVERIFY2(read.value("app").toBool(), "the program is not on the accessibility bus");
        QVERIFY2(read.value("list").toBool(), "no list \"Documents\"");
        QCOMPARE(names(read), (QStringList{"Launch plan", "R&D notes", "Groceries"}));
        for (const QJsonValue& value : read.value("cards").toArray()) {
            const QJsonObject card = value.toObject();
            QCOMPARE(card.value("role").toString(), QStringLiteral("push button"));
            QVERIFY(card.value("showing").toBool());
            QVERIFY(card.value("actions").toArray().contains(QStringLiteral("Press")));
        }

        // A search changes the list: the screen reader sees the cards that are shown now.
        QTest::keyClicks(view.searchField(), "r&d");
        QCOMPARE(view.filteredCount(), 1);
        QCOMPARE(names(readOverAtSpi()), QStringList{"R&D notes"});
        view.searchField()->clear();
        QCOMPARE(view.filteredCount(), 3);

        // Pressing a card opens its document, as a click does.
        const QJsonObject pressed =
            readOverAtSpi({QStringLiteral("--press"), QStringLiteral("Groceries")});
        QVERIFY(pressed.value("pressed").toBool());
        QTRY_VERIFY(view.selectedDocument().has_value());
        QCOMPARE(view.selectedDocument()->title, QStringLiteral("Groceries"));
    }

    void statesAndSheetsReachTheBus()
    {
        VaultTabFixture f;
        QVERIFY(f.start());
        const QList<VaultDocument> documents{
            vaultDocument("Launch plan"), vaultDocument("R&D notes"), vaultDocument("Groceries")};
        f.backend->script("GET", documentsPath, 200, documentRows(documents));
        f.backend->script("GET", foldersPath, 200,
                          QJsonArray{folderRow(QUuid::createUuid(), "Clients")});
        VaultView view(vaultUser, *f.chat, VaultViewServices{f.vault, f.strings, f.previewLoader});
        QVERIFY(showActive(view));
        QTRY_COMPARE(view.content(), VaultView::Content::Results);
        QTRY_COMPARE(view.findChildren<FolderFilterPill*>().size(), 2);

        // The ring on the second card: that card is the focused, selected one; the folder shown
        // ("All") is the selected filter.
        view.grid()->setFocus(Qt::TabFocusReason);
        view.grid()->setCurrentIndex(view.grid()->model()->index(1, 0));
        QJsonObject read = readOverAtSpi({QStringLiteral("--dump")});
        QVERIFY2(read.value("app").toBool(), "the program is not on the accessibility bus");
        const QJsonObject current = node(read, "R&D notes");
        QVERIFY2(has(current, "selected") && has(current, "focused"),
                 qPrintable(QJsonDocument(current).toJson()));
        QVERIFY(has(node(read, "Launch plan"), "selectable"));
        QVERIFY(!has(node(read, "Launch plan"), "selected"));
        QVERIFY(has(node(read, "All"), "selected"));
        QVERIFY(has(node(read, "Clients"), "selectable"));
        QVERIFY(!has(node(read, "Clients"), "selected"));
        QVERIFY(!node(read, "Add to Vault").isEmpty());

        // The document panel: only it is read, and what it covers cannot be pressed.
        QVERIFY(readOverAtSpi({QStringLiteral("--press"), QStringLiteral("Groceries")})
                    .value("pressed")
                    .toBool());
        QTRY_VERIFY(view.detailPanel() && view.detailPanel()->isVisible());
        read = readOverAtSpi({QStringLiteral("--dump")});
        QVERIFY(!node(read, "Close").isEmpty());
        QVERIFY(!read.value("list").toBool());
        for (const char* covered :
             {"Add to Vault", "All", "Clients", "Search your Vault…", "Launch plan"})
            QVERIFY2(node(read, covered).isEmpty(), covered);
        QVERIFY(!readOverAtSpi({QStringLiteral("--press-node"), QStringLiteral("Add to Vault")})
                     .value("pressed")
                     .toBool());
        QVERIFY(!f.chat->isShowingAddVaultItem());

        // Closed, the Vault is read again, and the keyboard is back on the grid.
        QVERIFY(readOverAtSpi({QStringLiteral("--press-node"), QStringLiteral("Close")})
                    .value("pressed")
                    .toBool());
        QTRY_VERIFY(!view.detailPanel() || !view.detailPanel()->isVisible());
        read = readOverAtSpi({QStringLiteral("--dump")});
        QVERIFY(read.value("list").toBool());
        QVERIFY(!node(read, "Add to Vault").isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), view.grid());
    }

    // The document panel's folder menu, opened from the keyboard, is found in the panel as a
    // popup menu whose entries are menu items (the current folder's checked and focused);
    // Escape closes it alone and the keyboard is back on "Change".
    void theFolderMenuIsReadAsAPopupMenu()
    {
        VaultTabFixture f;
        QVERIFY(f.start());
        const QUuid clients = QUuid::createUuid();
        f.backend->script("GET", documentsPath, 200,
                          documentRows({vaultDocument("Groceries", VaultCategory::Note,
                                                      std::nullopt, {}, clients)}));
        f.backend->script(
            "GET", foldersPath, 200,
            QJsonArray{folderRow(clients, "Clients"), folderRow(QUuid::createUuid(), "Home")});
        VaultView view(vaultUser, *f.chat, VaultViewServices{f.vault, f.strings, f.previewLoader});
        QVERIFY(showActive(view));
        QTRY_COMPARE(view.folders().size(), 2);
        view.setSelectedDocument(view.viewModel().items()[0]);
        QTRY_VERIFY(view.detailPanel() && view.detailPanel()->isVisible());
        VaultDocumentDetailView* panel = view.detailPanel();
        panel->changeFolderButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->changeFolderButton(), Qt::Key_Space);
        QTRY_VERIFY(panel->folderMenu() && panel->folderMenu()->isVisible());

        QJsonObject read = readOverAtSpi({QStringLiteral("--dump")});
        QCOMPARE(nodes(read, "Folder", "popup menu").size(), 1);
        const QList<QJsonObject> current = nodes(read, "Clients", "menu item");
        QCOMPARE(current.size(), 1);
        QVERIFY2(has(current[0], "checked") && has(current[0], "focused"),
                 qPrintable(QJsonDocument(current[0]).toJson()));
        const QList<QJsonObject> none = nodes(read, "No folder", "menu item");
        QCOMPARE(none.size(), 1);
        QVERIFY2(!has(none[0], "checked"), qPrintable(QJsonDocument(none[0]).toJson()));
        QVERIFY(none[0].value("actions").toArray().contains(QStringLiteral("Press")));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->folderMenu());
        QVERIFY(view.detailPanel() == panel && panel->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), panel->changeFolderButton());
        read = readOverAtSpi({QStringLiteral("--dump")});
        QVERIFY(nodes(read, "Folder", "popup menu").isEmpty());
        QVERIFY(!node(read, "Close").isEmpty());
    }

    // A screen reader that met "Add to Vault" before a document's panel opened over it still
    // holds it, but pressing it does nothing while the panel is up; once the panel has gone, the
    // same reference opens the add sheet.
    void aControlHeldFromBeforeThePanelActsOnlyOnceItGoes()
    {
        VaultTabFixture f;
        QVERIFY(f.start());
        f.backend->script("GET", documentsPath, 200, documentRows({vaultDocument("Groceries")}));
        f.backend->script("GET", foldersPath, 200, QJsonArray{});
        VaultView view(vaultUser, *f.chat, VaultViewServices{f.vault, f.strings, f.previewLoader});
        view.resize(900, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.content(), VaultView::Content::Results);

        e2e::AtSpiSession reader(QStringLiteral(ATSPI_SCRIPT),
                                 {QStringLiteral("--press-held"), QStringLiteral("Add to Vault")});
        QVERIFY2(reader.next().value("held").toBool(), "the reader found no \"Add to Vault\"");

        view.setSelectedDocument(view.viewModel().items()[0]);
        QTRY_VERIFY(view.detailPanel() && view.detailPanel()->isVisible());
        reader.send("press");
        QVERIFY(reader.next().contains("pressed"));
        QTest::qWait(100);
        QVERIFY(!f.chat->isShowingAddVaultItem());

        view.setSelectedDocument(std::nullopt);
        QTRY_VERIFY(!view.detailPanel() || !view.detailPanel()->isVisible());
        reader.send("press");
        QVERIFY(reader.next().value("pressed").toBool());
        QTRY_VERIFY(f.chat->isShowingAddVaultItem());
        QVERIFY(reader.finish());
    }
};

QTEST_MAIN(VaultAccessibilityE2ETest)
#include "VaultAccessibilityE2ETest.moc"
