#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QStackedLayout;

namespace zered {

class DocumentPreviewLoader;
class PdfDocument;
class PdfView;

// The live preview of a stored file in the document detail view: a PDF (or a Word file turned
// into one) shown page after page at the width of the card; a Word file that cannot be turned
// into a PDF here, or any file when the PDF engine module does not load, shows its name and
// "Open", which hands the fetched copy to the desktop's application. Whatever fails to load
// leaves the preview empty. It loads again only when it is given another address.
class DocumentPreviewView : public QWidget
{
    Q_OBJECT
public:
    enum class State { Loading, Pdf, File, Empty };

    // `fileName` names the file for the user (the stored object is named after its id).
    DocumentPreviewView(const QUrl& url, const QString& mimeType, const QString& fileName,
                        DocumentPreviewLoader& loader, QWidget* parent = nullptr);
    ~DocumentPreviewView() override;

    QUrl url() const { return url_; }
    void setUrl(const QUrl& url, const QString& mimeType, const QString& fileName = {});

    State state() const { return state_; }
    // None until a PDF has loaded: the engine's view is made for the first one.
    PdfView* pdfView() const { return pdfView_; }
    PdfDocument* pdfDocument() const { return pdf_; }
    QAbstractButton* openButton() const { return open_; }
    QString fileNote() const;
    QString localCopy() const { return localCopy_; }

Q_SIGNALS:
    // The load for the current address has ended, in whatever state.
    void loaded();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void load();
    void setState(State state);
    void showPdf(std::shared_ptr<PdfDocument> document);

    QUrl url_;
    QString mimeType_;
    QString fileName_;
    DocumentPreviewLoader& loader_;
    quint64 generation_ = 0;
    State state_ = State::Loading;
    QString localCopy_;

    QStackedLayout* stack_;
    QWidget* blank_;
    PdfView* pdfView_ = nullptr;
    PdfDocument* pdf_ = nullptr; // none until a PDF has loaded
    std::shared_ptr<PdfDocument> pdfOwner_;
    QWidget* filePane_;
    QLabel* fileLabel_;
    QLabel* fileNote_; // why a PDF is offered to open rather than shown
    QAbstractButton* open_;
};

} // namespace zered
