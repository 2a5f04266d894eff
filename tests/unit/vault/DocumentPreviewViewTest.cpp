// The preview of a stored file: which addresses are fetched, a PDF shown in the PDF view, a Word
// file converted or offered to open, and a load under way and a failure each telling what it is.
#include "../../support/RecordingBackend.h"

#include "backend/DocumentPreviewLoader.h"
#include "design/ActivityIndicator.h"
#include "design/Motion.h"
#include "design/Transition.h"
#include "platform/Log.h"
#include "platform/PdfEngine.h"
#include "platform/PluginModule.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "vault/DocumentPreviewView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBuffer>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QProcess>
#include <QtTest>

using namespace zered;
using zered::testsupport::RecordingBackend;

namespace {
const QString objectPath = QStringLiteral("/storage/v1/object/public/vault-files/u/d.pdf");

// One page with text, drawn as a PDF writer draws it.
QByteArray onePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Quarterly report, page 1"));
    }
    return bytes;
}
// Many blank pages, written out directly: a PDF writer compresses every page through fresh
// buffers, which under the sanitizers takes seconds a hundred pages.
QByteArray pdfOfPages(int pages)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int page = 0; page < pages; ++page)
        kids += QByteArray::number(page + 3) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    for (int page = 0; page < pages; ++page)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] >>");
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : std::as_const(offsets))
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}
} // namespace

class DocumentPreviewViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<DocumentPreviewLoader> loader;

    QUrl stored(const QString& path = objectPath) const
    {
        QUrl url = backend->url();
        url.setPath(path);
        return url;
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        client = std::make_unique<SupabaseClient>(backend->url(), QStringLiteral("anon"),
                                                  std::make_unique<MemorySessionStore>());
        loader = std::make_unique<DocumentPreviewLoader>(*client);
        loader->setOfficeProgram(QString());
    }

    void fetchableAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetched");
        const QString base = QStringLiteral("http://127.0.0.1:54321");
        QTest::newRow("stored object") << base + objectPath << true;
        QTest::newRow("signed object")
            << base + "/storage/v1/object/sign/vault-files/u/d.pdf?token=t" << true;
        QTest::newRow("host in capitals") << "HTTP://127.0.0.1:54321" + objectPath << true;
        QTest::newRow("other port") << "http://127.0.0.1:9999" + objectPath << false;
        QTest::newRow("other host") << "http://evil.example:54321" + objectPath << false;
        QTest::newRow("other scheme") << "https://127.0.0.1:54321" + objectPath << false;
        QTest::newRow("not storage") << base + "/rest/v1/vault_documents" << false;
        QTest::newRow("storage root") << base + "/storage/v1/object/" << false;
        QTest::newRow("climbs out") << base + "/storage/v1/object/../../rest/v1/profiles" << false;
        QTest::newRow("climbs out, encoded")
            << base + "/storage/v1/object/%2e%2e/%2E%2E/rest/v1/x" << false;
        QTest::newRow("credentials in the address")
            << "http://a:b@127.0.0.1:54321" + objectPath << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:application/pdf;base64,JVBERi0=" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << objectPath << false;
    }
    void fetchableAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        QCOMPARE(DocumentPreviewLoader::isFetchable(QUrl(url), QUrl("http://127.0.0.1:54321")),
                 fetched);
    }

    void aRefusedAddressIsNeverRequested()
    {
        QVERIFY(!awaitLoad(QUrl("http://127.0.0.2:1" + objectPath), "application/pdf").pdf.size());
        QVERIFY(backend->requests().isEmpty());
    }

    void pdfIsShownInThePdfView()
    {
        backend->script("GET", objectPath,
                        RecordingBackend::Reply{200, onePagePdf(), "application/pdf", false});
        DocumentPreviewView view(stored(), QStringLiteral("application/pdf"),
                                 QStringLiteral("Report.pdf"), *loader);
        view.resize(600, 500);
        view.show();
        QSignalSpy loaded(&view, &DocumentPreviewView::loaded);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view.state(), DocumentPreviewView::State::Pdf);
        // The engine module's own QtPdf types.
        auto* document = qobject_cast<QPdfDocument*>(view.pdfDocument()->object());
        auto* pdfView = qobject_cast<QPdfView*>(view.pdfView()->widget());
        QVERIFY(document && pdfView);
        QTRY_COMPARE(document->status(), QPdfDocument::Status::Ready);
        QCOMPARE(document->pageCount(), 1);
        QCOMPARE(pdfView->document(), document);
        QCOMPARE(pdfView->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        QCOMPARE(pdfView->pageMode(), QPdfView::PageMode::MultiPage);
        // The pages are a Tab stop (they scroll from the keyboard): a named one, named as the
        // preview is, also when its name changes (the language did) once they are shown.
        QCOMPARE(QAccessible::queryAccessibleInterface(pdfView)->text(QAccessible::Name),
                 QStringLiteral("Document Preview"));
        view.setName(QStringLiteral("Aperçu du document"));
        QCOMPARE(QAccessible::queryAccessibleInterface(pdfView)->text(QAccessible::Name),
                 QStringLiteral("Aperçu du document"));
        QVERIFY(view.height() >= 400);
        // Sent with the client's credentials, to the backend only.
        QCOMPARE(backend->requestsTo("GET", objectPath).first().header("apikey"),
                 QByteArray("anon"));

        // The same address again loads nothing; another one does.
        view.setUrl(stored(), QStringLiteral("application/pdf"));
        QTest::qWait(100);
        QCOMPARE(backend->requestsTo("GET", objectPath).size(), 1);
        backend->script("GET", "/storage/v1/object/public/vault-files/u/e.pdf",
                        RecordingBackend::Reply{200, onePagePdf(), "application/pdf", false});
        view.setUrl(stored("/storage/v1/object/public/vault-files/u/e.pdf"),
                    QStringLiteral("application/pdf"));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(backend->requests().size(), 2);
    }

    // Pages put in place while the panel rises would have the whole panel drawn again for the
    // frames of its move: what comes meanwhile waits for the panel to be at rest. An address set
    // aside meanwhile (the panel given another document) never shows what came for it.
    void aPreviewWaitsForItsPanelToComeToRest_data()
    {
        QTest::addColumn<bool>("givenAnother");
        QTest::newRow("the same document") << false;
        QTest::newRow("another document meanwhile") << true;
    }
    void aPreviewWaitsForItsPanelToComeToRest()
    {
        QFETCH(bool, givenAnother);
        backend->script("GET", objectPath,
                        RecordingBackend::Reply{200, onePagePdf(), "application/pdf", false});
        const QString other = QStringLiteral("/storage/v1/object/public/vault-files/u/e.pdf");
        backend->script("GET", other,
                        RecordingBackend::Reply{404, "{}", "application/json", false});
        QWidget window;
        window.resize(600, 500);
        auto* panel = new QWidget(&window);
        panel->resize(600, 500);
        panel->hide();
        auto* view = new DocumentPreviewView(stored(), QStringLiteral("application/pdf"),
                                             QStringLiteral("Report.pdf"), *loader, panel);
        view->resize(600, 450);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy loaded(view, &DocumentPreviewView::loaded);
        // A spring slower than any load: the panel is still rising when the PDF has come.
        Transition::show(panel, TransitionStyle::moveAndFade(), Spring{600, 1.0});
        QVERIFY(Transition::isRunning(panel));
        QTRY_VERIFY_WITH_TIMEOUT(view->holdsPreview(), 10000);
        QCOMPARE(view->state(), DocumentPreviewView::State::Loading);
        QVERIFY(!view->pdfView());
        QCOMPARE(loaded.size(), 0);
        if (givenAnother) {
            view->setUrl(stored(other), QStringLiteral("application/pdf"));
            QVERIFY(!view->holdsPreview());
            QTRY_VERIFY_WITH_TIMEOUT(view->holdsPreview(), 10000);
        }

        Transition::settleWithin(&window);
        QCOMPARE(view->state(), givenAnother ? DocumentPreviewView::State::Failed
                                             : DocumentPreviewView::State::Pdf);
        QCOMPARE(view->pdfDocument() != nullptr, !givenAnother);
        QCOMPARE(loaded.size(), 1);
        QVERIFY(!view->holdsPreview());
    }

    // While it loads the preview says so beside a spinner; a load that fails says that it failed
    // and offers to try again, which loads anew. A screen reader hears each in the preview's
    // description.
    void loadingAndFailureEachSayWhatTheyAre_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("mime");
        QTest::newRow("not found")
            << 404 << QByteArray("{\"message\":\"Object not found\"}") << "application/pdf";
        QTest::newRow("not a pdf") << 200 << QByteArray("<html>hello</html>") << "application/pdf";
        QTest::newRow("broken word file, no converter")
            << 500 << QByteArray()
            << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    }
    void loadingAndFailureEachSayWhatTheyAre()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, mime);
        const auto shownTexts = [](const QWidget& view) {
            QStringList texts;
            for (const QLabel* label : view.findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    texts << label->text();
            return texts;
        };
        backend->script("GET", objectPath,
                        RecordingBackend::Reply{status, body, "application/json", true});
        DocumentPreviewView view(stored(), mime, QString(), *loader);
        view.resize(600, 450);
        view.show();
        QSignalSpy loaded(&view, &DocumentPreviewView::loaded);
        QVERIFY(backend->waitForRequests(1));
        QCOMPARE(view.state(), DocumentPreviewView::State::Loading);
        QCOMPARE(shownTexts(view), QStringList{QString::fromUtf8("Loading preview…")});
        const auto* spinner = view.findChild<ActivityIndicator*>();
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(view.accessibleDescription(), QString::fromUtf8("Loading preview…"));

        backend->releaseHeld();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view.state(), DocumentPreviewView::State::Failed);
        QCOMPARE(shownTexts(view), QStringList{"The preview could not be loaded."});
        QVERIFY(!spinner->isVisible());
        QCOMPARE(view.accessibleDescription(), QStringLiteral("The preview could not be loaded."));
        QVERIFY(view.minimumHeight() >= 400);
        QVERIFY(view.retryButton()->isVisible());
        QVERIFY(!view.openButton()->isVisible());

        backend->script("GET", objectPath,
                        RecordingBackend::Reply{200, onePagePdf(), "application/pdf", false});
        view.retryButton()->click();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view.state(), DocumentPreviewView::State::Pdf);
        QCOMPARE(view.accessibleDescription(), QString());
        QCOMPARE(backend->requestsTo("GET", objectPath).size(), 2);
    }

    // A PDF of more pages than a preview holds is not loaded whole on any thread: its count is
    // told and the file is offered to open elsewhere.
    void pdfOfTooManyPagesOffersTheFile_data()
    {
        QTest::addColumn<int>("pages");
        QTest::newRow("at the bound") << DocumentPreviewLoader::maxPages;
        QTest::newRow("one more") << DocumentPreviewLoader::maxPages + 1;
    }
    void pdfOfTooManyPagesOffersTheFile()
    {
        QFETCH(int, pages);
        const QByteArray pdf = pdfOfPages(pages);
        backend->script("GET", objectPath,
                        RecordingBackend::Reply{200, pdf, "application/pdf", false});
        DocumentPreviewView view(stored(), QStringLiteral("application/pdf"),
                                 QStringLiteral("Atlas.pdf"), *loader);
        view.resize(600, 500);
        view.show();
        QSignalSpy loaded(&view, &DocumentPreviewView::loaded);
        QVERIFY(loaded.wait(20000));
        if (pages <= DocumentPreviewLoader::maxPages) {
            QCOMPARE(view.state(), DocumentPreviewView::State::Pdf);
            QCOMPARE(view.pdfDocument()->pageCount(), pages);
            // Loaded elsewhere, used here.
            QCOMPARE(view.pdfDocument()->object()->thread(), QThread::currentThread());
            QVERIFY(view.fileNote().isEmpty());
            return;
        }
        QCOMPARE(view.state(), DocumentPreviewView::State::File);
        QVERIFY(!view.pdfDocument());
        QCOMPARE(
            view.fileNote(),
            QStringLiteral("%1 pages, too many to preview here.").arg(QLocale().toString(pages)));
        QFile copy(view.localCopy());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), pdf);
        QCOMPARE(QFileInfo(view.localCopy()).fileName(), QStringLiteral("Atlas.pdf"));
    }

    // Without the PDF engine module nothing here can show a PDF: the file is offered to open
    // elsewhere, with a note that says why.
    void withoutThePdfEngineThePdfIsOffered()
    {
        QTemporaryDir empty;
        PluginModule missing(QStringLiteral("zered-pdf"), QStringLiteral(ZeredPdfEngine_iid),
                             QStringList{empty.path()});
        DocumentPreviewLoader withoutEngine(*client, missing);
        const QByteArray pdf = onePagePdf();
        backend->script("GET", objectPath,
                        RecordingBackend::Reply{200, pdf, "application/pdf", false});
        LogCapture log;
        DocumentPreviewView view(stored(), QStringLiteral("application/pdf"),
                                 QStringLiteral("Report.pdf"), withoutEngine);
        view.resize(600, 500);
        view.show();
        QSignalSpy loaded(&view, &DocumentPreviewView::loaded);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view.state(), DocumentPreviewView::State::File);
        QVERIFY(!view.pdfView() && !view.pdfDocument());
        QCOMPARE(view.fileNote(), QStringLiteral("The PDF viewer could not be loaded."));
        QVERIFY(view.openButton()->isVisible());
        QFile copy(view.localCopy());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), pdf);
        QCOMPARE(QFileInfo(view.localCopy()).fileName(), QStringLiteral("Report.pdf"));
        QCOMPARE(log.countStartingWith(QStringLiteral("[Modules] zered-pdf could not be loaded: ")),
                 1);
    }

    void wordWithoutConverterOffersTheCopy()
    {
        const QByteArray word = QByteArrayLiteral("PK\x03\x04 not really a docx");
        const QString path = QStringLiteral("/storage/v1/object/public/vault-files/u/d.docx");
        backend->script("GET", path,
                        RecordingBackend::Reply{200, word, "application/octet-stream", false});
        DocumentPreviewView view(
            stored(path),
            QStringLiteral(
                "application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
            QStringLiteral("../Plan.docx"), *loader);
        QSignalSpy loaded(&view, &DocumentPreviewView::loaded);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view.state(), DocumentPreviewView::State::File);
        QFile copy(view.localCopy());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), word);
        // Named for the user, and only a name: the title cannot place the copy elsewhere.
        QCOMPARE(QFileInfo(view.localCopy()).fileName(), QStringLiteral("Plan.docx"));
    }

    void wordIsConvertedWhenLibreOfficeIsThere()
    {
        const QString soffice = DocumentPreviewLoader::officeProgram();
        if (soffice.isEmpty())
            QSKIP("soffice is not installed here (scripts/setup does not install LibreOffice): the "
                  "conversion is not exercised");
        // A Word file that LibreOffice can read: one made by LibreOffice from plain text.
        QTemporaryDir dir;
        QFile text(dir.filePath("note.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Quarterly report\n");
        text.close();
        QProcess make;
        make.start(soffice,
                   {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("p")).toString(),
                    "--headless", "--convert-to", "docx:MS Word 2007 XML", "--outdir", dir.path(),
                    text.fileName()});
        QVERIFY(make.waitForFinished(120000));
        QFile docx(dir.filePath("note.docx"));
        QVERIFY(docx.open(QIODevice::ReadOnly));
        const auto pdf = testsupport::awaitTask(
            DocumentPreviewLoader::convertToPdf(docx.readAll(), soffice, std::chrono::seconds(120)),
            150000);
        QVERIFY(pdf && pdf->startsWith("%PDF-"));
    }

    // The conversion's plumbing, with a stand-in for soffice that writes what it is told to.
    void conversionThroughAStandIn_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("converted");
        // Arguments: -env:UserInstallation=... --headless --norestore --convert-to pdf --outdir DIR
        // FILE A bare one-page PDF (no cross-reference table: PDFium rebuilds it).
        QTest::newRow("converts")
            << "out=$7; in=$8; test -s \"$in\" && printf '%%PDF-1.4\\n1 0 obj<</Type/Catalog/Pages "
               "2 0 R>>endobj\\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\\n3 0 "
               "obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\\ntrailer<</Root 1 0 "
               "R>>\\n%%%%EOF\\n' > \"$out/document.pdf\""
            << 10000 << true;
        QTest::newRow("fails") << "exit 3" << 10000 << false;
        QTest::newRow("writes no pdf") << "printf 'nope' > \"$7/document.pdf\"" << 10000 << false;
        // Far longer than the test may wait: only the time-out ends it.
        QTest::newRow("runs too long") << "exec sleep 600" << 300 << false;
    }
    void conversionThroughAStandIn()
    {
        QFETCH(QString, script);
        QFETCH(int, timeoutMs);
        QFETCH(bool, converted);
        QTemporaryDir dir;
        const QString program = dir.filePath("soffice");
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto pdf = testsupport::awaitTask(DocumentPreviewLoader::convertToPdf(
            QByteArray("PK docx"), program, std::chrono::milliseconds(timeoutMs)));
        QCOMPARE(pdf.has_value(), converted);

        if (!converted)
            return;
        // And through the preview: a Word file shows as the converted PDF.
        const QString path = QStringLiteral("/storage/v1/object/public/vault-files/u/d.docx");
        backend->script("GET", path,
                        RecordingBackend::Reply{200, "PK docx", "application/octet-stream", false});
        loader->setOfficeProgram(program);
        const DocumentPreview preview = awaitLoad(
            stored(path),
            QStringLiteral(
                "application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
        QCOMPARE(preview.kind, DocumentPreview::Kind::Pdf);
        QVERIFY(preview.pdf.startsWith("%PDF-"));
    }

private:
    DocumentPreview awaitLoad(const QUrl& url, const QString& mime)
    {
        return testsupport::awaitTask(loader->load(url, mime));
    }
};

QTEST_MAIN(DocumentPreviewViewTest)
#include "DocumentPreviewViewTest.moc"
