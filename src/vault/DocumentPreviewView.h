#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QStackedLayout;

namespace zered {

class DocumentPreviewLoader;
struct DocumentPreview;
class PdfDocument;
class PdfView;

// The live preview of a stored file in the document detail view: a PDF (or a Word file turned
// into one) shown page after page at the width of the card; a Word file that cannot be turned
// into a PDF here, or any file when the PDF engine module does not load, shows its name and
// "Open", which hands the fetched copy to the desktop's application. While it loads it says so
// beside a spinner; whatever fails to load says that it failed and offers to try again. It
// loads again only when it is given another address, or asked to.
class DocumentPreviewView : public QWidget
{
    Q_OBJECT
public:
    enum class State { Loading, Pdf, File, Failed };

    // `fileName` names the file for the user (the stored object is named after its id).
    DocumentPreviewView(const QUrl& url, const QString& mimeType, const QString& fileName,
                        DocumentPreviewLoader& loader, QWidget* parent = nullptr);
    ~DocumentPreviewView() override;

    QUrl url() const { return url_; }
    void setUrl(const QUrl& url, const QString& mimeType, const QString& fileName = {});

    // What a screen reader calls the preview and its scrolling pages ("Document Preview" until
    // told otherwise).
    void setName(const QString& name);

    State state() const { return state_; }
    // None until a PDF has loaded: the engine's view is made for the first one.
    PdfView* pdfView() const { return pdfView_; }
    PdfDocument* pdfDocument() const { return pdf_; }
    QAbstractButton* openButton() const { return open_; }
    QAbstractButton* retryButton() const { return retry_; }
    // What the shown state says in words (empty for a shown PDF): also the preview's description
    // on the accessibility bus.
    QString stateText() const;
    QString fileNote() const;
    QString localCopy() const { return localCopy_; }
    // Whether a preview that has come waits for a moving panel holding the view to come to rest.
    bool holdsPreview() const { return held_ != nullptr; }

Q_SIGNALS:
    // The load for the current address has ended, in whatever state.
    void loaded();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void setState(State state);
    void showPdf(std::shared_ptr<PdfDocument> document);
    void present(const DocumentPreview& preview, const QString& fileName);
    QWidget* movingAncestor() const;

    QUrl url_;
    QString mimeType_;
    QString fileName_;
    DocumentPreviewLoader& loader_;
    quint64 generation_ = 0;
    State state_ = State::Loading;
    QString localCopy_;

    QStackedLayout* stack_;
    QWidget* loadingPane_;
    QLabel* loadingText_;
    QWidget* failedPane_;
    QLabel* failedText_;
    QAbstractButton* retry_;
    PdfView* pdfView_ = nullptr;
    PdfDocument* pdf_ = nullptr; // none until a PDF has loaded
    std::shared_ptr<PdfDocument> pdfOwner_;
    QWidget* filePane_;
    QLabel* fileLabel_;
    QLabel* fileNote_; // why a PDF is offered to open rather than shown
    QAbstractButton* open_;
    // A preview that came while a panel holding the view was still moving, for the current
    // address, and what it moves with: it is put in place once that comes to rest.
    std::unique_ptr<DocumentPreview> held_;
    QString heldFileName_;
    QPointer<QWidget> heldUntil_;
};

} // namespace zered
