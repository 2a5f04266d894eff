#pragma once

#include <QByteArray>
#include <QMargins>
#include <QObject>
#include <QString>

#include <memory>

class QAbstractScrollArea;
class QWidget;

namespace zered {

// What the program needs of PDF files, given by the PDF engine module (PluginModule::pdf()), so
// that the engine and its libraries load only once a PDF is opened. The classes are interfaces
// only: nothing of them lives in the program, nothing of the program in the module.

// A loaded document. Its object belongs to the thread that opened it, which alone may hand it to
// another (`object()->moveToThread`); once handed over it goes with `object()->deleteLater()`, so
// a view still rendering its pages on a thread of its own finishes first.
class PdfDocument
{
public:
    virtual ~PdfDocument() = default;
    virtual QObject* object() = 0;
    virtual int pageCount() const = 0;
    virtual QString pageText(int page) = 0;
};

// A view of a document's pages one after another, each at the view's width. GUI thread only.
class PdfView
{
public:
    virtual ~PdfView() = default;
    virtual QAbstractScrollArea* widget() = 0;
    // A document of the same engine, or null. The view renders it until given another.
    virtual void setDocument(PdfDocument* document) = 0;
    virtual void setPageSpacing(int spacing) = 0;
    virtual void setDocumentMargins(QMargins margins) = 0;
};

class PdfEngine
{
public:
    virtual ~PdfEngine() = default;
    // Opens a file, or bytes the document keeps, in the calling thread (any thread); null when
    // they do not open as a PDF.
    virtual std::unique_ptr<PdfDocument> openFile(const QString& path) = 0;
    virtual std::unique_ptr<PdfDocument> openData(const QByteArray& bytes) = 0;
    // A new view, owned by `parent` (GUI thread).
    virtual PdfView* createView(QWidget* parent) = 0;
};

} // namespace zered

#define ZeredPdfEngine_iid "org.zered.PdfEngine/1"
Q_DECLARE_INTERFACE(zered::PdfEngine, ZeredPdfEngine_iid)
