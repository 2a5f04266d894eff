// The Vault grid as a screen reader meets it: read from outside the process over AT-SPI
// (pyatspi, tests/e2e/vault/vault_cards_atspi.py), the list "Documents" holds one named,
// pressable card per document shown, and pressing one opens it.
#include "../../unit/vault/VaultTabFixture.h"

#include "design/Fonts.h"
#include "design/Motion.h"
#include "vault/VaultGridView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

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
                 QStringList{QStringLiteral(ATSPI_SCRIPT), QCoreApplication::applicationName()} + extra);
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

} // namespace

class VaultAccessibilityE2ETest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server and a session bus (run under scripts/with-desktop)");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import pyatspi"}) != 0)
            QSKIP("needs the system's python3 with pyatspi (scripts/setup installs python3-pyatspi)");
        Fonts::registerBundledFonts();
        Transition::setEnabled(false);
    }

    void cardsAreNamedPressableNodes()
    {
        VaultTabFixture f;
        QVERIFY(f.start());
        const QList<VaultDocument> documents{vaultDocument("Launch plan"), vaultDocument("R&D notes"),
                                             vaultDocument("Groceries")};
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
        const QJsonObject pressed = readOverAtSpi({QStringLiteral("--press"), QStringLiteral("Groceries")});
        QVERIFY(pressed.value("pressed").toBool());
        QTRY_VERIFY(view.selectedDocument().has_value());
        QCOMPARE(view.selectedDocument()->title, QStringLiteral("Groceries"));
    }
};

QTEST_MAIN(VaultAccessibilityE2ETest)
#include "VaultAccessibilityE2ETest.moc"
