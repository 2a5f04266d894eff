#include "backend/DocumentPreviewLoader.h"

#include "backend/SupabaseManager.h"
#include "model/Error.h"
#include "platform/PdfEngine.h"
#include "platform/PluginModule.h"
#include "platform/Workers.h"
#include "platform/supabase/SupabaseClient.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace zered {

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

std::optional<QByteArray> readFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    return file.readAll();
}

bool looksLikePdf(const QByteArray& data)
{
    return data.startsWith("%PDF-");
}

// Page objects written out plainly ("/Type /Page", not "/Pages"): a lower bound of the pages,
// found without loading. PDFium checks every page of a document as it loads it, which takes
// minutes and gigabytes for a few hundred thousand pages.
qsizetype plainPageObjects(const QByteArray& data, qsizetype stopAt)
{
    qsizetype count = 0;
    for (qsizetype at = data.indexOf("/Type"); at >= 0 && count <= stopAt;
         at = data.indexOf("/Type", at + 5)) {
        qsizetype i = at + 5;
        while (i < data.size() &&
               (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
            ++i;
        if (data.mid(i, 5) == "/Page" && (i + 5 >= data.size() || data[i + 5] != 's'))
            ++count;
    }
    return count;
}

struct OpenedPdf
{
    PdfDocument* document = nullptr; // moved to the asking thread; null when not kept
    int pageCount = 0;
    bool engineMissing = false;
};

OpenedPdf openOnWorker(const QByteArray& bytes, QThread* home, PluginModule* engine)
{
    const qsizetype plain = plainPageObjects(bytes, DocumentPreviewLoader::maxPages);
    if (plain > DocumentPreviewLoader::maxPages)
        return {nullptr, int(plain)};
    PdfEngine* pdf = engine->get<PdfEngine>();
    if (!pdf)
        return {nullptr, 0, true};
    std::unique_ptr<PdfDocument> document = pdf->openData(bytes);
    if (!document)
        return {};
    const int pages = document->pageCount();
    if (pages > DocumentPreviewLoader::maxPages)
        return {nullptr, pages};
    // Only the thread an object lives in can give it away.
    document->object()->moveToThread(home);
    return {document.release(), pages};
}

} // namespace

DocumentPreviewLoader::DocumentPreviewLoader(SupabaseClient& client, QObject* parent)
    : DocumentPreviewLoader(client, PluginModule::pdf(), parent)
{}

DocumentPreviewLoader::DocumentPreviewLoader(SupabaseClient& client, PluginModule& pdfEngine,
                                             QObject* parent)
    : QObject(parent)
    , client_(client)
    , pdfEngine_(pdfEngine)
    , officeProgram_(officeProgram())
{
    connect(&client_.auth(), &AuthClient::sessionChanged, this, [this] {
        // The copies of one user's files never stay on this computer for the next one.
        if (copies_ && signedInUser() != copiesUser_)
            copies_.reset();
    });
}

std::optional<QUuid> DocumentPreviewLoader::signedInUser() const
{
    if (const std::optional<Session>& session = client_.auth().currentSession())
        return session->user.id;
    return std::nullopt;
}

DocumentPreviewLoader::~DocumentPreviewLoader() = default;

DocumentPreviewLoader& DocumentPreviewLoader::shared()
{
    static auto* instance = new DocumentPreviewLoader(SupabaseManager::shared().client());
    return *instance;
}

bool DocumentPreviewLoader::isFetchable(const QUrl& url, const QUrl& projectUrl)
{
    if (!url.isValid() || url.isRelative() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    if (scheme != projectUrl.scheme().toLower() ||
        url.host().compare(projectUrl.host(), Qt::CaseInsensitive) != 0 ||
        url.port(defaultPort) != projectUrl.port(defaultPort))
        return false;
    // Decoded, so that "%2e%2e" cannot climb out of the storage either.
    const QString path = url.path(QUrl::FullyDecoded);
    const QString prefix = projectUrl.path(QUrl::FullyDecoded)
                               .chopped(projectUrl.path().endsWith(QLatin1Char('/')) ? 1 : 0) +
                           QStringLiteral("/storage/v1/object/");
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return false;
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

bool DocumentPreviewLoader::isFetchable(const QUrl& url) const
{
    return isFetchable(url, client_.projectUrl());
}

QCoro::Task<QByteArray> DocumentPreviewLoader::fetch(QUrl url)
{
    if (!isFetchable(url))
        throw Error(Error::Kind::Other, QStringLiteral("This address is not a file of the Vault."));
    HttpRequest request = co_await client_.authorizedRequest("GET", url);
    request.timeout = fetchTimeout;
    request.deadline = fetchTimeout;
    // Abandoned while it arrives once it grows past the cap.
    request.maxBodyBytes = maxBytes;
    const HttpResponse response =
        co_await client_.http().send(std::move(request), HttpService::Storage);
    co_return response.body;
}

QString DocumentPreviewLoader::officeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QCoro::Task<std::optional<QByteArray>>
DocumentPreviewLoader::convertToPdf(QByteArray word, QString program,
                                    std::chrono::milliseconds timeout)
{
    if (program.isEmpty())
        co_return std::nullopt;
    // A folder of its own per conversion: LibreOffice's profile and files never meet another's.
    QTemporaryDir dir;
    if (!dir.isValid())
        co_return std::nullopt;
    const QString input = dir.filePath(QStringLiteral("document.docx"));
    const bool written = co_await QtConcurrent::run(Workers::pool(), writeFile, input, word);
    if (!written)
        co_return std::nullopt;

    QProcess process;
    process.setProgram(program);
    process.setArguments(
        {QStringLiteral("-env:UserInstallation=") +
             QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
         QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
         dir.path(), input});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    auto coro = qCoro(process);
    const bool started = co_await coro.start(QIODevice::ReadOnly, std::chrono::seconds(10));
    if (!started)
        co_return std::nullopt;
    const bool finished = co_await coro.waitForFinished(timeout);
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    // Named first: GCC 12 mishandles temporaries that live across a co_await.
    const QString output = dir.filePath(QStringLiteral("document.pdf"));
    const std::optional<QByteArray> pdf =
        co_await QtConcurrent::run(Workers::pool(), readFile, output, maxBytes);
    if (!pdf || !looksLikePdf(*pdf))
        co_return std::nullopt;
    co_return std::optional<QByteArray>(*pdf);
}

QCoro::Task<DocumentPreview> DocumentPreviewLoader::openPdf(QByteArray pdf, PluginModule& pdfEngine)
{
    DocumentPreview preview;
    if (!looksLikePdf(pdf))
        co_return preview;
    QThread* home = QThread::currentThread();
    // The worker's result is never dropped unseen: a document it hands over is owned at once.
    const OpenedPdf opened =
        co_await QtConcurrent::run(Workers::pool(), openOnWorker, pdf, home, &pdfEngine);
    preview.pageCount = opened.pageCount;
    preview.engineMissing = opened.engineMissing;
    if (!opened.document)
        co_return preview;
    preview.kind = DocumentPreview::Kind::Pdf;
    preview.pdf = pdf;
    preview.document = std::shared_ptr<PdfDocument>(
        opened.document, [](PdfDocument* d) { d->object()->deleteLater(); });
    co_return preview;
}

QCoro::Task<QString> DocumentPreviewLoader::keepCopy(QByteArray data, QString fileName)
{
    if (!copies_) {
        copies_ = std::make_unique<QTemporaryDir>();
        copiesUser_ = signedInUser();
    }
    if (!copies_->isValid())
        co_return QString();
    // A folder per copy keeps the file's own name, which the other application shows.
    const QString folder = copies_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(folder))
        co_return QString();
    // Only a name: whatever the text holds, the copy stays in its folder.
    QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("document.docx");
    const QString path = QDir(folder).filePath(name);
    const bool written = co_await QtConcurrent::run(Workers::pool(), writeFile, path, data);
    co_return written ? path : QString();
}

QCoro::Task<DocumentPreview> DocumentPreviewLoader::load(QUrl url, QString mimeType,
                                                         QString fileName)
{
    DocumentPreview preview;
    // The file is the user's who asked: once someone else is signed in, no copy of it is made.
    const std::optional<QUuid> user = signedInUser();
    QByteArray data;
    try {
        data = co_await fetch(url);
    } catch (const Error&) {
        co_return preview;
    }
    // Named first: GCC 12 destroys a temporary that lives across a co_await twice.
    const QString name = fileName.isEmpty() ? url.fileName() : fileName;
    std::optional<QByteArray> pdf;
    if (looksLikePdf(data))
        pdf = data;
    else if (!mimeType.contains(QLatin1String("word")))
        co_return preview;
    else if (!officeProgram_.isEmpty()) {
        pdf = co_await convertToPdf(data, officeProgram_, conversionTimeout);
        if (!pdf)
            co_return preview;
    }
    if (pdf) {
        preview = co_await openPdf(*pdf, pdfEngine_);
        if (preview.kind != DocumentPreview::Kind::Nothing ||
            (preview.pageCount == 0 && !preview.engineMissing))
            co_return preview;
        // Too many pages to show, or nothing here shows PDFs: the stored file itself opens
        // elsewhere.
    }
    if (signedInUser() != user)
        co_return DocumentPreview{};
    const QString copy = co_await keepCopy(data, name);
    if (signedInUser() != user) {
        if (!copy.isEmpty())
            QDir(QFileInfo(copy).path()).removeRecursively();
        co_return DocumentPreview{};
    }
    if (!copy.isEmpty()) {
        preview.kind = DocumentPreview::Kind::File;
        preview.localCopy = copy;
    }
    co_return preview;
}

} // namespace zered
