// The PDF engine module: QtPdf (PDFium) behind platform/PdfEngine.h, loaded on first use.
#include "platform/PdfEngine.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QtPlugin>

namespace zered {

namespace {

class Document final : public QPdfDocument, public PdfDocument
{
public:
    QObject* object() override { return this; }
    int pageCount() const override { return QPdfDocument::pageCount(); }
    QString pageText(int page) override { return getAllText(page).text(); }
};

class View final : public QPdfView, public PdfView
{
public:
    explicit View(QWidget* parent)
        : QPdfView(parent)
    {
        setPageMode(QPdfView::PageMode::MultiPage);
        setZoomMode(QPdfView::ZoomMode::FitToWidth);
    }
    QAbstractScrollArea* widget() override { return this; }
    // Only this engine makes documents.
    void setDocument(PdfDocument* document) override
    {
        QPdfView::setDocument(static_cast<Document*>(document));
    }
    void setPageSpacing(int spacing) override { QPdfView::setPageSpacing(spacing); }
    void setDocumentMargins(QMargins margins) override { QPdfView::setDocumentMargins(margins); }
};

} // namespace

class QtPdfEngine final : public QObject, public PdfEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZeredPdfEngine_iid)
    Q_INTERFACES(zered::PdfEngine)
public:
    std::unique_ptr<PdfDocument> openFile(const QString& path) override
    {
        auto document = std::make_unique<Document>();
        if (document->load(path) != QPdfDocument::Error::None)
            return nullptr;
        return document;
    }

    std::unique_ptr<PdfDocument> openData(const QByteArray& bytes) override
    {
        auto document = std::make_unique<Document>();
        auto* buffer = new QBuffer(document.get());
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        document->load(buffer);
        if (document->status() != QPdfDocument::Status::Ready)
            return nullptr;
        return document;
    }

    PdfView* createView(QWidget* parent) override { return new View(parent); }
};

} // namespace zered

#include "QtPdfEngine.moc"
