#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace zered {

class PdfDocument;
class PluginModule;
class SupabaseClient;

// What the document preview shows for a stored file.
struct DocumentPreview
{
    enum class Kind {
        Nothing, // the fetch or the conversion failed: the preview stays empty
        Pdf,     // `pdf` holds a PDF to show (the file itself, or a Word file converted)
        File,    // a file that cannot be shown here (a Word file without a converter, a PDF of
                 // too many pages, a PDF without the PDF engine): `localCopy` opens it elsewhere
    };
    Kind kind = Kind::Nothing;
    QByteArray pdf;
    QString localCopy;
    // Pdf: `pdf` loaded, on a worker thread, and handed to the thread that asked; it goes (later)
    // once the last holder lets go, so a view still rendering its pages can keep it.
    std::shared_ptr<PdfDocument> document;
    // A PDF's pages; when over DocumentPreviewLoader::maxPages the kind is File.
    int pageCount = 0;
    // The PDF engine module did not load: a PDF could not be opened at all.
    bool engineMissing = false;
};

// Fetches a Vault file for the detail view's preview, through the backend client and only from
// the backend's own storage: a stored URL is just text in a row, and the preview must never
// send the session's credentials elsewhere, read a local file or run a script. Word files are
// turned into PDF by LibreOffice when it is installed.
class DocumentPreviewLoader : public QObject
{
    Q_OBJECT
public:
    // The storage's object limit: nothing larger can be stored, so nothing larger is read.
    static constexpr qint64 maxBytes = 50LL * 1024 * 1024;
    static constexpr std::chrono::seconds fetchTimeout{60};
    static constexpr std::chrono::seconds conversionTimeout{60};
    // Beyond this the preview would spend seconds laying out pages and hundreds of megabytes
    // holding them: the file is offered to open elsewhere instead.
    static constexpr int maxPages = 500;

    // PDFs open through `pdfEngine` (platform/PdfEngine.h), loaded by the first one.
    explicit DocumentPreviewLoader(SupabaseClient& client, QObject* parent = nullptr);
    DocumentPreviewLoader(SupabaseClient& client, PluginModule& pdfEngine,
                          QObject* parent = nullptr);
    ~DocumentPreviewLoader() override;
    static DocumentPreviewLoader& shared();

    // An http(s) URL on the backend's scheme, host and port, under "/storage/v1/object/", with
    // no user information and no "." or ".." path segment.
    static bool isFetchable(const QUrl& url, const QUrl& projectUrl);
    bool isFetchable(const QUrl& url) const;

    // The file's bytes. Throws zered::Error for a refused URL, a transport failure or time-out,
    // an HTTP error and an answer over maxBytes.
    QCoro::Task<QByteArray> fetch(QUrl url);
    // Fetches and prepares what the preview shows; never throws (a failure gives Nothing). A copy
    // kept for another application is named `fileName` (the address's own name when empty); none
    // is kept (Nothing) once another user than the one who asked is signed in.
    QCoro::Task<DocumentPreview> load(QUrl url, QString mimeType, QString fileName = {});

    // "soffice" found on PATH, or empty.
    static QString officeProgram();
    // Converts a Word file's bytes to PDF with LibreOffice in a private folder; nothing when the
    // program is missing, fails or runs past the time-out.
    static QCoro::Task<std::optional<QByteArray>> convertToPdf(QByteArray word, QString program,
                                                               std::chrono::milliseconds timeout);

    // Loads a PDF away from the calling thread and hands it back to it; nothing when the bytes
    // are no PDF. A document of more than maxPages pages is not kept: only its count comes back.
    // The engine is loaded there too, when it is the first PDF.
    static QCoro::Task<DocumentPreview> openPdf(QByteArray pdf, PluginModule& pdfEngine);
    PluginModule& pdfEngine() const { return pdfEngine_; }

    // Tests: which program converts (empty: none).
    void setOfficeProgram(const QString& program) { officeProgram_ = program; }

private:
    QCoro::Task<QString> keepCopy(QByteArray data, QString fileName);
    std::optional<QUuid> signedInUser() const;

    SupabaseClient& client_;
    PluginModule& pdfEngine_;
    QString officeProgram_;
    // Copies handed to other applications live until the program ends or another user (or
    // none) is signed in.
    std::unique_ptr<QTemporaryDir> copies_;
    std::optional<QUuid> copiesUser_;
};

} // namespace zered
