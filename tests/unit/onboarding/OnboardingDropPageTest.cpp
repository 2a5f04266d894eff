// The document drop page against the recording backend: the page in each state of the intake
// (rest, dragging, ingesting, revealing, complete), the Vault line as the Vault phase has it, and
// drops made the way a file manager makes them.
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"
#include "OnboardingScreenFixture.h"

#include "backend/VaultService.h"
#include "design/PillButton.h"
#include "design/Tween.h"
#include "onboarding/OBAnalysisViews.h"
#include "onboarding/OnboardingVaultDrag.h"
#include "platform/supabase/SupabaseClient.h"

#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>

using namespace zered;
using namespace onboardingtest;
using zered::testsupport::RecordingBackend;

namespace {
const QUuid docId = QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
const QString upload =
    QStringLiteral("/storage/v1/object/vault-files/0f8fad5b-d9cb-469f-a165-70867728950e/"
                   "a1b2c3d4-0000-4000-8000-00000000abcd.pdf");
const QString docs = QStringLiteral("/rest/v1/vault_documents");
const QString analysis = QStringLiteral("/functions/v1/analyze-document");

QByteArray analysisReply()
{
    const QJsonObject result{{"name", "Acme"},
                             {"sector", "Retail"},
                             {"tone", "Warm"},
                             {"topics", QJsonArray{"launch", "pricing"}}};
    return QJsonDocument(QJsonObject{{"result", QString::fromUtf8(QJsonDocument(result).toJson(
                                                    QJsonDocument::Compact))}})
        .toJson(QJsonDocument::Compact);
}

struct Backend
{
    RecordingBackend backend;
    QNetworkAccessManager network;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;

    Backend()
    {
        if (!backend.start())
            qFatal("no loopback port");
        client =
            testsupport::signedInClient(backend.url(), anonKey, userA, "access-a", "refresh-a");
        QUrl hook = backend.url();
        hook.setPath(QStringLiteral("/webhook/tree-index"));
        vault = std::make_unique<VaultService>(*client, hook);
        backend.script("POST", QStringLiteral("/webhook/tree-index"), 200, QJsonObject{});
        backend.script("DELETE", QStringLiteral("/storage/v1/object/vault-files"), 200,
                       QJsonArray{});
    }
    OnboardingServices services(std::chrono::milliseconds revealWord = 1ms)
    {
        OnboardingServices s;
        s.client = client.get();
        s.vault = vault.get();
        s.network = &network;
        s.analysisUrl = client->url(analysis);
        s.anonKey = anonKey;
        s.newDocumentId = [] { return docId; };
        s.delays = {revealWord, 1ms, {}};
        return s;
    }
};

QString writePdf(const QString& path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::TextWordWrap,
                     QStringLiteral("Acme launch plan for the spring"));
    return path;
}

QString writeText(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("notes");
    return path;
}

// A drop the way a file manager makes it: the file URLs, proposing a move.
Qt::DropAction dropOn(QWidget* zone, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = zone->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}
} // namespace

class OnboardingDropPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Motion::setEnabled(false); }

    void pageFollowsTheIntake()
    {
        Backend b;
        b.backend.script("POST", upload,
                         RecordingBackend::Reply{200, R"({"Key":"x"})", "application/json", true});
        b.backend.script("POST", docs, RecordingBackend::Reply{201, "", "application/json", false});
        b.backend.script("POST", analysis,
                         RecordingBackend::Reply{200, analysisReply(), "application/json", true});
        Screen s(b.services(40ms));
        s.vm().goTo(OnboardingStep::VaultDrag);
        auto* page = s.page<OnboardingVaultDrag>();
        QTemporaryDir dir;

        // rest
        QVERIFY(!page->showsLoadedState());
        QCOMPARE(page->dropZone()->label(), QStringLiteral("Drag & drop your PDF here"));
        // dragging
        s.vm().setIsDragging(true);
        QCOMPARE(page->dropZone()->label(), QStringLiteral("Drop here"));
        QCOMPARE(page->dropZone()->dragProgress(), 1.0);
        s.vm().setIsDragging(false);
        QCOMPARE(page->dropZone()->dragProgress(), 0.0);

        // ingesting, the file still on its way to the Vault
        s.vm().handleDroppedFile(
            {QUrl::fromLocalFile(writePdf(dir.filePath(QStringLiteral("Acme plan.pdf"))))});
        QVERIFY(page->showsLoadedState());
        QCOMPARE(page->fileName(), QStringLiteral("Acme plan.pdf"));
        QTRY_COMPARE(s.vm().vaultPhase(), OnboardingViewModel::VaultPhase::Saving);
        QCOMPARE(page->caption(), QStringLiteral("PDF"));
        QVERIFY(page->showsAnalyzing() && page->loader()->isVisible());
        QVERIFY(!page->contextCard()->isVisible() && !page->continueButton()->isVisible());

        // stored; the analysis still running
        QTRY_COMPARE(b.backend.requestsTo("POST", upload).size(), 1);
        b.backend.releaseHeld();
        QTRY_COMPARE(page->caption(), QStringLiteral("PDF \u00B7 loaded into Vault"));
        QTRY_COMPARE(b.backend.requestsTo("POST", analysis).size(), 1);
        QVERIFY(page->loader()->isVisible());

        // revealing
        b.backend.releaseHeld();
        QTRY_VERIFY(!s.vm().streamedText().isEmpty());
        QVERIFY(!s.vm().isStreamingComplete());
        QVERIFY(page->contextCard()->isVisible() && !page->loader()->isVisible());
        QVERIFY(!page->contextCard()->showsStructuredBody());
        QVERIFY(page->showsAnalyzing() && !page->continueButton()->isVisible());

        // complete
        QTRY_VERIFY_WITH_TIMEOUT(s.vm().isStreamingComplete(), 5000);
        QVERIFY(!page->showsAnalyzing());
        QVERIFY(page->contextCard()->showsStructuredBody());
        QCOMPARE(page->contextCard()->shownName(), QStringLiteral("Acme"));
        QVERIFY(page->continueButton()->isVisible());
        // The drop state's button went with the file: the keyboard is on what comes next.
        QCOMPARE(page->window()->focusWidget(), page->continueButton());
        QTest::mouseClick(page->continueButton(), Qt::LeftButton);
        QCOMPARE(s.vm().step(), OnboardingStep::PromptBuild);
    }

    void vaultLine_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("insertStatus");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("readable"); // the row read back after a conflict on its id
        QTest::newRow("stored") << true << 201 << QStringLiteral("PDF \u00B7 loaded into Vault")
                                << true;
        QTest::newRow("row refused")
            << true << 409 << QStringLiteral("PDF \u00B7 not saved to Vault") << true;
        QTest::newRow("row not confirmed")
            << true << 409 << QStringLiteral("PDF \u00B7 may not have been saved to Vault")
            << false;
        QTest::newRow("no user") << false << 201 << QStringLiteral("PDF") << true;
    }
    void vaultLine()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, insertStatus);
        QFETCH(QString, caption);
        QFETCH(bool, readable);
        Backend b;
        if (readable)
            b.backend.script("GET", docs, 200, QJsonArray{});
        else
            b.backend.script("GET", docs, 503, QJsonObject{{"message", "down"}});
        b.backend.script("POST", upload, 200, QJsonObject{{"Key", "x"}});
        b.backend.script(
            "POST", docs,
            RecordingBackend::Reply{insertStatus,
                                    insertStatus < 300 ? "" : R"({"message":"duplicate key"})",
                                    "application/json", false});
        b.backend.script("POST", analysis,
                         RecordingBackend::Reply{200, analysisReply(), "application/json", false});
        Screen s(b.services());
        s.vm().goTo(OnboardingStep::VaultDrag);
        if (!signedIn)
            s.vm().userId.reset();
        QTemporaryDir dir;
        s.vm().handleDroppedFile(
            {QUrl::fromLocalFile(writePdf(dir.filePath(QStringLiteral("plan.pdf"))))});
        QTRY_VERIFY_WITH_TIMEOUT(s.vm().isStreamingComplete(), 5000);
        QTRY_COMPARE(s.page<OnboardingVaultDrag>()->caption(), caption);
    }

    void dropsAreTakenAsCopies_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("taken"); // empty: the page stays as it was
        QTest::newRow("a PDF") << QStringList{"brief.pdf"} << "brief.pdf";
        QTest::newRow("a text file") << QStringList{"notes.txt"} << "";
        QTest::newRow("two PDFs") << QStringList{"first.pdf", "second.pdf"} << "first.pdf";
    }
    void dropsAreTakenAsCopies()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, taken);
        Backend b;
        Screen s(b.services());
        s.vm().userId.reset();
        s.vm().goTo(OnboardingStep::VaultDrag);
        auto* page = s.page<OnboardingVaultDrag>();
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (const QString& name : files)
            urls << QUrl::fromLocalFile(name.endsWith(".pdf") ? writePdf(dir.filePath(name))
                                                              : writeText(dir.filePath(name)));
        QCOMPARE(dropOn(page->dropZone(), urls), Qt::CopyAction);
        QVERIFY(!s.vm().isDragging());
        QCOMPARE(page->showsLoadedState(), !taken.isEmpty());
        QCOMPARE(page->fileName(), taken);
        if (taken.isEmpty())
            QCOMPARE(page->dropZone()->label(), QStringLiteral("Drag & drop your PDF here"));
        else
            QTRY_VERIFY_WITH_TIMEOUT(s.vm().isStreamingComplete(), 5000);
    }
};

QTEST_MAIN(OnboardingDropPageTest)
#include "OnboardingDropPageTest.moc"
