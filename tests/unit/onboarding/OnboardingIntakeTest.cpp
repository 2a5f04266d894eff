// The first document: which files are taken, the Vault phase, the analysis request and its
// replies, and the word-by-word reveal, against the recording backend with real PDFs.
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"
#include "OnboardingTestValues.h"

#include "backend/VaultService.h"
#include "model/UnicodeText.h"
#include "onboarding/OnboardingViewModel.h"
#include "platform/Log.h"
#include "platform/PdfChooser.h"
#include "platform/PdfText.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using namespace std::chrono_literals;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
using onboardingtest::anonKey;
using onboardingtest::userA;
const QUuid docId = QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
const QString objectPath =
    QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e/a1b2c3d4-0000-4000-8000-00000000abcd.pdf");
const QString upload = QStringLiteral("/storage/v1/object/vault-files/") + objectPath;
const QString removal = QStringLiteral("/storage/v1/object/vault-files");
const QString docs = QStringLiteral("/rest/v1/vault_documents");
const QString treeIndex = QStringLiteral("/webhook/tree-index");
const QString analysis = QStringLiteral("/functions/v1/analyze-document");
const QString uploadError = QStringLiteral("[Onboarding] Vault upload error: ");
const QString analysisError = QStringLiteral("[Onboarding] AI analysis error: ");

// `count` page texts of about `size` characters each, numbered lines ending in `tail`.
QStringList textPages(int count, int size, const QString& tail = {})
{
    QStringList pages;
    for (int p = 0; p < count; ++p) {
        QString text;
        for (int i = 0; text.size() < size; ++i)
            text += QStringLiteral("Page %1 line %2 ").arg(p).arg(i) + tail;
        pages << text;
    }
    return pages;
}

// A PDF whose pages carry the given texts; an empty list gives one page with a picture only.
QString writePdf(const QString& path, const QStringList& pages)
{
    // At the writer's own resolution: at 72 dpi the glyph positions round so coarsely that the
    // text layer reads back a letter per line.
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    const QRect page =
        writer.pageLayout()
            .paintRectPixels(writer.resolution())
            .translated(-writer.pageLayout().paintRectPixels(writer.resolution()).topLeft());
    if (pages.isEmpty()) {
        QImage scan(200, 100, QImage::Format_RGB32);
        scan.fill(Qt::darkGray);
        painter.drawImage(page, scan);
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(page, Qt::TextWordWrap, pages[i]);
    }
    painter.end();
    return path;
}

class FakeChooser final : public PdfChooser
{
public:
    std::optional<QString> next;
    int asked = 0;
    // Runs while the dialog is up (its own event loop runs anything meanwhile).
    std::function<void()> whileOpen;
    std::optional<QString> choosePdf(QWidget*) override
    {
        ++asked;
        if (whileOpen)
            whileOpen();
        return next;
    }
};

QJsonObject resultBody(const QJsonValue& result)
{
    return QJsonObject{{"result", result}};
}

QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
} // namespace

class OnboardingIntakeTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QTemporaryDir dir;
        RecordingBackend backend;
        QNetworkAccessManager network;
        std::unique_ptr<SupabaseClient> client;
        std::unique_ptr<VaultService> vault;
        FakeChooser chooser;
        std::unique_ptr<OnboardingViewModel> vm;

        explicit Fixture(bool signedIn = true, OnboardingDelays delays = {1ms, 1ms, {}})
        {
            if (!backend.start())
                qFatal("no loopback port");
            client =
                testsupport::signedInClient(backend.url(), anonKey, userA, "access-a", "refresh-a");
            QUrl hook = backend.url();
            hook.setPath(treeIndex);
            vault = std::make_unique<VaultService>(*client, hook);
            OnboardingServices services;
            services.client = client.get();
            services.vault = vault.get();
            services.chooser = &chooser;
            services.network = &network;
            services.analysisUrl = client->url(analysis);
            services.anonKey = anonKey;
            services.newDocumentId = [] { return docId; };
            services.delays = delays;
            vm = std::make_unique<OnboardingViewModel>(services);
            if (signedIn)
                vm->userId = userA;
        }

        QString pdf(const QString& name,
                    const QStringList& pages = {QStringLiteral("Acme launch plan")})
        {
            return writePdf(dir.filePath(name), pages);
        }
        void drop(const QString& path) { vm->handleDroppedFile({QUrl::fromLocalFile(path)}); }
        void waitForReveal() { QTRY_VERIFY_WITH_TIMEOUT(vm->isStreamingComplete(), 10000); }
        void scriptVault(int insertStatus = 201)
        {
            backend.script("POST", upload, 200, QJsonObject{{"Key", "vault-files/" + objectPath}});
            backend.script(
                "POST", docs,
                RecordingBackend::Reply{insertStatus,
                                        insertStatus < 300 ? "" : R"({"message":"duplicate key"})",
                                        "application/json", false});
            backend.script("DELETE", removal, 200, QJsonArray{});
            backend.script("POST", treeIndex, 200, QJsonObject{});
        }
    };

private Q_SLOTS:
    void whichFilesAreTaken_data()
    {
        QTest::addColumn<QStringList>(
            "names"); // files made in the fixture's folder; "/" marks a folder
        QTest::addColumn<bool>("taken");
        QTest::newRow("upper-case extension") << QStringList{"Brief.PDF"} << true;
        QTest::newRow("text file") << QStringList{"notes.txt"} << false;
        QTest::newRow("folder") << QStringList{"Documents/"} << false;
        QTest::newRow("image first, PDF second") << QStringList{"shot.png", "plan.pdf"} << false;
        QTest::newRow("PDF without the extension") << QStringList{"plan"} << false;
        QTest::newRow("nothing") << QStringList{} << false;
    }
    void whichFilesAreTaken()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, taken);
        Fixture f(false);
        QList<QUrl> urls;
        for (const QString& name : names) {
            if (name.endsWith('/')) {
                QVERIFY(QDir(f.dir.path()).mkdir(name.chopped(1)));
                urls << QUrl::fromLocalFile(f.dir.filePath(name.chopped(1)));
            } else {
                urls << QUrl::fromLocalFile(f.pdf(name));
            }
        }
        f.vm->setIsDragging(true);
        f.vm->handleDroppedFile(urls);
        QCOMPARE(f.vm->isIngesting(), taken);
        QCOMPARE(f.vm->isDragging(), !taken);
        QCOMPARE(f.vm->droppedFileName(),
                 taken ? std::optional<QString>(names.first()) : std::nullopt);
        QCOMPARE(f.vm->droppedFileURL(), taken ? urls.first() : QUrl());
        if (taken)
            f.waitForReveal();
        else
            QTest::qWait(30);
        QCOMPARE(f.backend.requests().isEmpty(), !taken);
    }

    void remoteFilesAreNotTaken()
    {
        Fixture f;
        f.vm->handleDroppedFile({QUrl(QStringLiteral("https://example.com/brief.pdf"))});
        QVERIFY(!f.vm->isIngesting());
        QVERIFY(f.vm->droppedFileURL().isEmpty());
    }

    void browseHandsTheChosenFileOver()
    {
        Fixture f(false);
        f.vm->pickPDF(); // cancelled
        QCOMPARE(f.chooser.asked, 1);
        QVERIFY(!f.vm->isIngesting());
        f.chooser.next = f.pdf(QStringLiteral("chosen.pdf"));
        f.vm->pickPDF();
        QCOMPARE(f.vm->droppedFileName(), std::optional<QString>(QStringLiteral("chosen.pdf")));
        f.waitForReveal();
    }

    // The file dialog runs an event loop of its own: the onboarding may go meanwhile (a sign-out),
    // and the file chosen then goes nowhere.
    void aFileChosenAfterTheOnboardingWentGoesNowhere()
    {
        Fixture f;
        f.scriptVault();
        f.chooser.next = f.pdf(QStringLiteral("chosen.pdf"));
        f.chooser.whileOpen = [&f] { f.vm.reset(); };
        OnboardingViewModel* vm = f.vm.get();
        vm->pickPDF();
        QVERIFY(!f.vm);
        QTest::qWait(100);
        QVERIFY(f.backend.requestsTo("POST", upload).isEmpty());
    }

    void names_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("underscores and hyphens") << "client_brief-final.pdf"
                                                 << "client_brief-final"
                                                 << "Client Brief Final";
        QTest::newRow("capitals") << "Q3 REPORT.pdf"
                                  << "Q3 REPORT"
                                  << "Q3 Report";
        QTest::newRow("only the last extension goes") << "plan.v2.final.PDF"
                                                      << "plan.v2.final"
                                                      << "Plan.v2.final";
        QTest::newRow("no extension") << "README"
                                      << "README"
                                      << "";
        QTest::newRow("accented") << QString::fromUtf8("été_à_paris.pdf")
                                  << QString::fromUtf8("été_à_paris")
                                  << QString::fromUtf8("Été À Paris");
    }
    void names()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, fallback);
        QCOMPARE(OnboardingRequests::documentTitle(file), title);
        QCOMPARE(OnboardingRequests::fallbackName(file), fallback);
    }

    void analysisReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("revealed");
        QTest::addColumn<int>("errorLines");
        const QString fallback = "Detected: Acme Brief\nSector: Undetermined\nTone: Undetermined";
        QTest::newRow("every field")
            << 200
            << json(resultBody(json(QJsonObject{{"name", "Acme"},
                                                {"sector", "Retail"},
                                                {"tone", "Warm"},
                                                {"topics", QJsonArray{"launch", "pricing"}},
                                                {"constraints", QJsonArray{"May 1"}}})))
            << "Detected: Acme\nSector: Retail\nTone: Warm\nTopics: launch, pricing\nConstraints: "
               "May 1"
            << 0;
        QTest::newRow("name and two topics")
            << 200
            << json(resultBody(
                   json(QJsonObject{{"name", "Plan"}, {"topics", QJsonArray{"a", "b"}}})))
            << "Detected: Plan\nSector: Undetermined\nTone: Undetermined\nTopics: a, b" << 0;
        QTest::newRow("empty sector, null name")
            << 200
            << json(resultBody(json(QJsonObject{{"name", QJsonValue::Null}, {"sector", ""}})))
            << "Detected: Acme Brief\nTone: Undetermined" << 0;
        QTest::newRow("status 500 with a result")
            << 500 << json(resultBody(json(QJsonObject{{"name", "Used"}})))
            << "Detected: Used\nSector: Undetermined\nTone: Undetermined" << 0;
        QTest::newRow("result is an object")
            << 200 << json(resultBody(QJsonObject{{"name", "x"}})) << fallback << 0;
        QTest::newRow("no result") << 200 << json(QJsonObject{{"error", "x"}}) << fallback << 0;
        QTest::newRow("not JSON") << 502 << "Bad Gateway" << fallback << 0;
        QTest::newRow("topics is a string")
            << 200 << json(resultBody(json(QJsonObject{{"name", "x"}, {"topics", "a, b"}})))
            << fallback << 1;
        QTest::newRow("result is not JSON") << 200 << json(resultBody("name: x")) << fallback << 1;
    }
    void analysisReplies()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, revealed);
        QFETCH(int, errorLines);
        Fixture f(false);
        f.backend.script("POST", analysis,
                         RecordingBackend::Reply{status, body.toUtf8(), "application/json", false});
        LogCapture log;
        f.drop(f.pdf(QStringLiteral("acme-brief.pdf"),
                     {QStringLiteral("Acme launch plan, spring edition")}));
        f.waitForReveal();
        QCOMPARE(f.vm->streamedText(), revealed);
        QVERIFY(!f.vm->isIngesting());
        QCOMPARE(log.countStartingWith(analysisError), errorLines);
        QCOMPARE(log.lines().size(), errorLines);

        const auto sent = f.backend.requestsTo("POST", analysis);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("apikey"), anonKey.toUtf8());
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
        QVERIFY(!sent[0].hasHeader("authorization"));
        QCOMPARE(sent[0].json().toObject().keys(), QStringList{"pdfText"});
        QVERIFY(sent[0].json().toObject().value("pdfText").toString().contains("Acme launch plan"));
    }

    // The reveal pauses on every word: a name of 9,000 words played for minutes. What is shown
    // is cut with an ellipsis; what is kept stays whole.
    void hugeAnalysisIsRevealedInPart_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QString>("revealed");
        const QString w24 = QStringList(24, QStringLiteral("w")).join(QLatin1Char(' '));
        QTest::newRow("9,000-word name")
            << QJsonObject{{"name", QStringList(9000, QStringLiteral("w")).join(QLatin1Char(' '))},
                           {"sector", "S"},
                           {"tone", "T"}}
            << "Detected: " + w24 + "\u2026\nSector: S\nTone: T";
        QTest::newRow("one word of 10,000 letters")
            << QJsonObject{{"name", "N"},
                           {"sector", QString(10000, QLatin1Char('x'))},
                           {"tone", "T"}}
            << "Detected: N\nSector: " + QString(160, QLatin1Char('x')) + "\u2026\nTone: T";
        QTest::newRow("10,000 topics")
            << QJsonObject{{"name", "N"},
                           {"sector", "S"},
                           {"tone", "T"},
                           {"topics",
                            QJsonArray::fromStringList(QStringList(10000, QStringLiteral("t")))}}
            << "Detected: N\nSector: S\nTone: T\nTopics: " +
                   QStringList(12, QStringLiteral("t")).join(", ") + ", \u2026";
        QTest::newRow("24 words, as many as shown")
            << QJsonObject{{"name", w24}, {"sector", "S"}, {"tone", "T"}}
            << "Detected: " + w24 + "\nSector: S\nTone: T";
    }
    void hugeAnalysisIsRevealedInPart()
    {
        QFETCH(QJsonObject, result);
        QFETCH(QString, revealed);
        Fixture f(false);
        f.backend.script("POST", analysis,
                         RecordingBackend::Reply{200, json(resultBody(json(result))).toUtf8(),
                                                 "application/json", false});
        f.drop(f.pdf(QStringLiteral("acme-brief.pdf"), {QStringLiteral("Acme launch plan")}));
        f.waitForReveal();
        QCOMPARE(f.vm->streamedText(), revealed);
        const ExtractedContext kept = f.vm->extractedContext();
        QCOMPARE(kept.name, result.value("name").toString());
        QCOMPARE(kept.sector, result.value("sector").toString());
        QCOMPARE(kept.topics.size(), result.value("topics").toArray().size());
    }

    void unreachableAnalysisFallsBackWithALine()
    {
        Fixture f(false);
        f.backend.stop();
        LogCapture log;
        f.drop(f.pdf(QStringLiteral("client_brief-final.pdf")));
        f.waitForReveal();
        QCOMPARE(f.vm->streamedText(),
                 QStringLiteral(
                     "Detected: Client Brief Final\nSector: Undetermined\nTone: Undetermined"));
        QCOMPARE(log.countStartingWith(analysisError), 1);
    }

    void noTextLayerSendsNoRequest()
    {
        Fixture f(false);
        LogCapture log;
        f.drop(f.pdf(QStringLiteral("scan_2024.pdf"), {}));
        f.waitForReveal();
        QCOMPARE(f.vm->streamedText(),
                 QStringLiteral("Detected: Scan 2024\nSector: Undetermined\nTone: Undetermined"));
        QVERIFY(f.backend.requests().isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void onlyTheFirstSixThousandCharactersGo()
    {
        Fixture f(false);
        const QString path =
            f.pdf(QStringLiteral("long.pdf"), textPages(4, 2500, QStringLiteral("café ")));
        const QString whole = pdfText(path);
        QVERIFY(whole.size() > 8000);
        f.drop(path);
        f.waitForReveal();
        const QString sent = f.backend.requestsTo("POST", analysis)
                                 .value(0)
                                 .json()
                                 .toObject()
                                 .value("pdfText")
                                 .toString();
        QCOMPARE(unicode::characterCount(sent), 6000);
        QVERIFY(whole.startsWith(sent));

        const QString combining = QString(5999, 'a') + QString::fromUtf16(u"e\u0301xyz");
        QCOMPARE(unicode::leftCharacters(combining, 6000),
                 QString(5999, 'a') + QString::fromUtf16(u"e\u0301"));
    }

    void extractionStopsOnceEnoughTextIsRead()
    {
        Fixture f(false);
        const QString path = f.pdf(QStringLiteral("many.pdf"), textPages(30, 1000));
        const QString whole = pdfText(path);
        QVERIFY(whole.size() > 25000);
        const QString start = pdfText(path, 6000);
        QVERIFY(unicode::characterCount(start) >= 6000);
        QVERIFY(whole.startsWith(start));
        // Only the page that reaches the limit is read past it.
        QVERIFY2(start.size() < 6000 + 1200, qPrintable(QString::number(start.size())));
    }

    void revealIsPacedWordByWord()
    {
        Fixture f(false, OnboardingDelays{25ms, 60ms, {}});
        QStringList seen;
        connect(f.vm.get(), &OnboardingViewModel::streamedTextChanged, this,
                [&] { seen << f.vm->streamedText(); });
        QElapsedTimer clock;
        clock.start();
        ExtractedContext context{
            QStringLiteral("a  b"), QStringLiteral("Retail"), QString(), {}, {}};
        awaitTask(f.vm->streamContext(context));
        QVERIFY(clock.elapsed() >= 6 * 25 + 60);
        QCOMPARE(f.vm->extractedContext(), context);
        QCOMPARE(seen, (QStringList{"Detected: ", "Detected: a ", "Detected: a  ", "Detected: a  b",
                                    "Detected: a  b\n",
                                    "Detected: a  b\nSector: ", "Detected: a  b\nSector: Retail"}));
        QVERIFY(f.vm->isStreamingComplete());
    }

    void documentIsPublishedOnceItsRowIsIn()
    {
        Fixture f;
        f.scriptVault();
        // The tree-index call after the insert can take its 30 s: the document must not wait.
        f.backend.script("POST", treeIndex,
                         RecordingBackend::Reply{200, "{}", "application/json", true});
        QList<OnboardingViewModel::VaultPhase> phases;
        connect(f.vm.get(), &OnboardingViewModel::vaultPhaseChanged, this,
                [&] { phases << f.vm->vaultPhase(); });
        f.drop(f.pdf(QStringLiteral("client_brief-final.pdf")));
        QTRY_VERIFY(f.vm->createdVaultDocument().has_value());
        QTRY_COMPARE(f.backend.requestsTo("POST", treeIndex).size(), 1);
        QCOMPARE(phases,
                 (QList<OnboardingViewModel::VaultPhase>{OnboardingViewModel::VaultPhase::Saving,
                                                         OnboardingViewModel::VaultPhase::Saved}));

        const VaultDocument& d = *f.vm->createdVaultDocument();
        QCOMPARE(d.id, docId);
        QCOMPARE(d.userId, userA);
        QCOMPARE(d.title, QStringLiteral("client_brief-final"));
        QCOMPARE(d.filePath, std::optional<QString>(objectPath));
        QCOMPARE(d.fileUrl,
                 std::optional<QString>(f.backend.url().toString() +
                                        "/storage/v1/object/public/vault-files/" + objectPath));
        QCOMPARE(d.mimeType, std::optional<QString>(QStringLiteral("application/pdf")));
        QCOMPARE(d.fileSizeKb,
                 std::optional<qint64>(QFileInfo(f.dir.filePath("client_brief-final.pdf")).size() /
                                       1024));
        const QJsonObject row = f.backend.requestsTo("POST", docs).value(0).json().toObject();
        QCOMPARE(row.value("category").toString(), QStringLiteral("document"));
        QCOMPARE(row.value("tags").toArray(), QJsonArray{"onboarding"});
        QCOMPARE(row.value("source").toString(), QStringLiteral("onboarding_drag"));
        QCOMPARE(row.value("title").toString(), QStringLiteral("client_brief-final"));
        QVERIFY(!row.contains("content_text") && !row.contains("folder_id"));
        f.waitForReveal();
        f.backend.releaseHeld();
    }

    void failedUploadLeavesNoDocumentButRevealsAll()
    {
        Fixture f;
        f.backend.script("POST", upload, 500, QJsonObject{{"message", "bucket unavailable"}});
        LogCapture log;
        f.drop(f.pdf(QStringLiteral("plan.pdf")));
        f.waitForReveal();
        QVERIFY(log.contains(uploadError + "bucket unavailable"));
        QCOMPARE(f.vm->vaultPhase(), OnboardingViewModel::VaultPhase::Failed);
        QVERIFY(!f.vm->createdVaultDocument());
        QVERIFY(f.backend.requestsTo("POST", docs).isEmpty());
        QCOMPARE(f.backend.requestsTo("POST", analysis).size(), 1);
    }

    void failedInsertRemovesTheUploadedFile()
    {
        Fixture f;
        f.scriptVault(409);
        // A conflict on the document's own id is read back first: not there, it was refused.
        f.backend.script("GET", docs, 200, QJsonArray{});
        LogCapture log;
        f.drop(f.pdf(QStringLiteral("plan.pdf")));
        f.waitForReveal();
        QTRY_COMPARE(f.vm->vaultPhase(), OnboardingViewModel::VaultPhase::Failed);
        QVERIFY(log.contains(uploadError + "duplicate key"));
        QVERIFY(!f.vm->createdVaultDocument());
        const auto removed = f.backend.requestsTo("DELETE", removal);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0].json().toObject().value("prefixes").toArray(), QJsonArray{objectPath});
        QVERIFY(f.backend.requestsTo("POST", treeIndex).isEmpty());
    }

    // The insert of the first document loses its answer: its row read back tells the phase;
    // unreadable too, it is told as not known, never as failed.
    void lostInsertAnswerIsToldAsTheRowSays_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("phase");
        QTest::newRow("not stored") << true << int(OnboardingViewModel::VaultPhase::Failed);
        QTest::newRow("unreadable") << false << int(OnboardingViewModel::VaultPhase::Unconfirmed);
    }
    void lostInsertAnswerIsToldAsTheRowSays()
    {
        QFETCH(bool, readable);
        QFETCH(int, phase);
        Fixture f;
        f.scriptVault();
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        f.backend.unscript("POST", docs);
        f.backend.script("POST", docs, dropped);
        if (readable)
            f.backend.script("GET", docs, 200, QJsonArray{});
        else
            f.backend.script("GET", docs, 503, QJsonObject{{"message", "down"}});
        f.drop(f.pdf(QStringLiteral("plan.pdf")));
        f.waitForReveal();
        QTRY_VERIFY(f.vm->vaultPhase() != OnboardingViewModel::VaultPhase::Saving);
        QCOMPARE(int(f.vm->vaultPhase()), phase);
        QCOMPARE(f.backend.requestsTo("POST", docs).size(), 1);
        QVERIFY(!f.vm->createdVaultDocument());
    }

    void withoutUserNothingIsUploaded()
    {
        Fixture f(false);
        LogCapture log;
        f.drop(f.pdf(QStringLiteral("plan.pdf")));
        f.waitForReveal();
        QCOMPARE(f.vm->vaultPhase(), OnboardingViewModel::VaultPhase::Idle);
        QVERIFY(!f.vm->createdVaultDocument());
        QVERIFY(f.backend.requestsTo("POST", upload).isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void aSecondFileWhileIngestingIsIgnored()
    {
        Fixture f(false, OnboardingDelays{20ms, 20ms, {}});
        f.drop(f.pdf(QStringLiteral("first.pdf")));
        f.drop(f.pdf(QStringLiteral("second.pdf")));
        QCOMPARE(f.vm->droppedFileName(), std::optional<QString>(QStringLiteral("first.pdf")));
        f.waitForReveal();
        QCOMPARE(f.backend.requestsTo("POST", analysis).size(), 1);
    }
};

QTEST_MAIN(OnboardingIntakeTest)
#include "OnboardingIntakeTest.moc"
