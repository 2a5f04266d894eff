#include "vault/DocumentPreviewView.h"

#include "backend/DocumentPreviewLoader.h"
#include "design/Accessibility.h"
#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/ScrollStyle.h"
#include "design/Transition.h"
#include "platform/PdfEngine.h"
#include "platform/PluginModule.h"

#include <QAbstractScrollArea>
#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zered {

DocumentPreviewView::DocumentPreviewView(const QUrl& url, const QString& mimeType,
                                         const QString& fileName, DocumentPreviewLoader& loader,
                                         QWidget* parent)
    : QWidget(parent)
    , url_(url)
    , mimeType_(mimeType)
    , fileName_(fileName)
    , loader_(loader)
{
    setMinimumHeight(400);
    setAccessibleName(QStringLiteral("Document Preview"));
    stack_ = new QStackedLayout(this);

    // Loading and failing look apart: a spinner that says what it waits for, a warning that says
    // what failed.
    loadingPane_ = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(loadingPane_);
    loadingColumn->setAlignment(Qt::AlignCenter);
    loadingColumn->setSpacing(12);
    loadingColumn->addWidget(new ActivityIndicator(20, loadingPane_), 0, Qt::AlignHCenter);
    loadingText_ = Labels::text(QStringLiteral("Loading preview\u2026"), Fonts::system(12),
                                Color::systemGray(), loadingPane_);
    loadingColumn->addWidget(loadingText_, 0, Qt::AlignHCenter);
    loadingPane_->setAccessibleName(loadingText_->text());
    stack_->addWidget(loadingPane_);

    failedPane_ = new QWidget(this);
    auto* failedColumn = new QVBoxLayout(failedPane_);
    failedColumn->setAlignment(Qt::AlignCenter);
    failedColumn->setSpacing(12);
    failedColumn->addWidget(Labels::symbol(QStringLiteral("exclamationmark.triangle"),
                                           Color::withOpacity(Color::systemGray(), 0.6), 28,
                                           Symbols::Weight::regular, failedPane_),
                            0, Qt::AlignHCenter);
    failedText_ = Labels::text(QStringLiteral("The preview could not be loaded."),
                               Fonts::system(13, QFont::Medium), Color::charcoal(), failedPane_);
    failedColumn->addWidget(failedText_, 0, Qt::AlignHCenter);
    Accessibility::setOutcomeLine(failedPane_);
    Accessibility::setOutcomeText(failedPane_, failedText_->text());
    auto* retry = new PillButton(failedPane_);
    retry->setText(QStringLiteral("Try again"));
    retry->setLook(PillButton::quiet(13, QMargins(14, 7, 14, 7)));
    connect(retry, &QAbstractButton::clicked, this, [this] { load(); });
    retry_ = retry;
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    stack_->addWidget(failedPane_);

    filePane_ = new QWidget(this);
    auto* fileColumn = new QVBoxLayout(filePane_);
    fileColumn->setAlignment(Qt::AlignCenter);
    fileColumn->setSpacing(12);
    fileLabel_ =
        Labels::text(QString(), Fonts::system(13, QFont::Medium), Color::charcoal(), filePane_);
    fileColumn->addWidget(fileLabel_, 0, Qt::AlignHCenter);
    fileNote_ = Labels::text(QString(), Fonts::system(12), Color::systemGray(), filePane_);
    fileNote_->hide();
    fileColumn->addWidget(fileNote_, 0, Qt::AlignHCenter);
    auto* open = new PillButton(filePane_);
    open->setText(QStringLiteral("Open"));
    PillButton::Look look;
    look.font = Fonts::system(13, QFont::Bold);
    look.textColor = Qt::white;
    look.padding = QMargins(14, 8, 14, 8);
    look.fill = Color::zeredTextPrimary();
    open->setLook(look);
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (!localCopy_.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(localCopy_));
    });
    open_ = open;
    fileColumn->addWidget(open, 0, Qt::AlignHCenter);
    stack_->addWidget(filePane_);

    load();
}

DocumentPreviewView::~DocumentPreviewView()
{
    // The view renders pages on a thread of its own: it goes before the document it renders.
    if (pdfView_)
        delete pdfView_->widget();
    pdfView_ = nullptr;
}

void DocumentPreviewView::setUrl(const QUrl& url, const QString& mimeType, const QString& fileName)
{
    mimeType_ = mimeType;
    if (!fileName.isEmpty())
        fileName_ = fileName;
    if (url == url_)
        return;
    url_ = url;
    load();
}

void DocumentPreviewView::setName(const QString& name)
{
    setAccessibleName(name);
    if (pdfView_)
        pdfView_->widget()->setAccessibleName(name);
}

void DocumentPreviewView::setState(State state)
{
    state_ = state;
    switch (state) {
    case State::Loading:
        stack_->setCurrentWidget(loadingPane_);
        break;
    case State::Pdf:
        stack_->setCurrentWidget(pdfView_->widget());
        break;
    case State::File:
        stack_->setCurrentWidget(filePane_);
        break;
    case State::Failed:
        stack_->setCurrentWidget(failedPane_);
        break;
    }
    setAccessibleDescription(stateText());
}

QString DocumentPreviewView::stateText() const
{
    switch (state_) {
    case State::Loading:
        return loadingText_->text();
    case State::Failed:
        return failedText_->text();
    case State::File:
        return fileNote().isEmpty() ? fileLabel_->text() : fileNote();
    case State::Pdf:
        break;
    }
    return QString();
}

void DocumentPreviewView::showPdf(std::shared_ptr<PdfDocument> document)
{
    if (!pdfView_) {
        // A document came through the engine, so the engine is loaded.
        pdfView_ = loader_.pdfEngine().get<PdfEngine>()->createView(this);
        QAbstractScrollArea* area = pdfView_->widget();
        // The pages take the keyboard to scroll: a screen reader names the stop.
        area->setAccessibleName(accessibleName());
        area->setFrameShape(QFrame::NoFrame);
        pdfView_->setPageSpacing(8);
        ScrollStyle::thinIndicators(area);
        pdfView_->setDocumentMargins(QMargins(8, 8, 8, 8));
        QPalette pal = area->palette();
        pal.setColor(QPalette::Dark, Color::hex(QStringLiteral("#EDEDF0")));
        area->setPalette(pal);
        stack_->addWidget(area);
    }
    // The one shown before goes only once the view has let go of it (its pages may still be
    // rendering).
    std::shared_ptr<PdfDocument> previous = std::move(pdfOwner_);
    pdfOwner_ = std::move(document);
    pdf_ = pdfOwner_.get();
    pdfView_->setDocument(pdf_);
    previous.reset();
    setState(State::Pdf);
}

void DocumentPreviewView::load()
{
    const quint64 generation = ++generation_;
    localCopy_.clear();
    held_.reset();
    if (heldUntil_)
        heldUntil_->removeEventFilter(this);
    heldUntil_ = nullptr;
    setState(State::Loading);
    QPointer<DocumentPreviewView> self(this);
    auto task = [](QPointer<DocumentPreviewView> self, DocumentPreviewLoader& loader, QUrl url,
                   QString mimeType, QString fileName, quint64 generation) -> QCoro::Task<void> {
        DocumentPreview preview = co_await loader.load(url, mimeType, fileName);
        // The view may be gone, or showing another address by now.
        if (!self || generation != self->generation_)
            co_return;
        QString shownName = fileName.isEmpty() ? url.fileName() : fileName;
        // Put in place while the panel rises, the pages would have the whole panel drawn again
        // for the frames of its move: they wait for it to come to rest.
        if (QWidget* moving = self->movingAncestor()) {
            self->held_ = std::make_unique<DocumentPreview>(std::move(preview));
            self->heldFileName_ = std::move(shownName);
            self->heldUntil_ = moving;
            moving->installEventFilter(self);
            co_return;
        }
        self->present(preview, shownName);
    };
    task(self, loader_, url_, mimeType_, fileName_, generation);
}

QWidget* DocumentPreviewView::movingAncestor() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (Transition::isRunning(w))
            return w;
    return nullptr;
}

bool DocumentPreviewView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == heldUntil_ && event->type() == Transition::frameEventType() &&
        !Transition::isRunning(heldUntil_)) {
        heldUntil_->removeEventFilter(this);
        heldUntil_ = nullptr;
        // Still moving further up (a panel inside a sheet that rises): wait for that too.
        if (QWidget* moving = movingAncestor()) {
            heldUntil_ = moving;
            moving->installEventFilter(this);
        } else if (held_) {
            const std::unique_ptr<DocumentPreview> preview = std::move(held_);
            present(*preview, heldFileName_);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentPreviewView::present(const DocumentPreview& preview, const QString& fileName)
{
    if (preview.kind == DocumentPreview::Kind::Pdf) {
        showPdf(preview.document);
    } else if (preview.kind == DocumentPreview::Kind::File) {
        localCopy_ = preview.localCopy;
        fileLabel_->setText(fileName);
        fileNote_->setText(preview.pageCount > DocumentPreviewLoader::maxPages
                               ? QStringLiteral("%1 pages, too many to preview here.")
                                     .arg(QLocale().toString(preview.pageCount))
                           : preview.engineMissing
                               ? QStringLiteral("The PDF viewer could not be loaded.")
                               : QString());
        fileNote_->setVisible(!fileNote_->text().isEmpty());
        setState(State::File);
    } else {
        setState(State::Failed);
    }
    Q_EMIT loaded();
}

QString DocumentPreviewView::fileNote() const
{
    return fileNote_->isHidden() ? QString() : fileNote_->text();
}

void DocumentPreviewView::resizeEvent(QResizeEvent*)
{
    // Clipped to a rounded rectangle of radius 8.
    QPainterPath path = Glass::roundedRect(QRectF(rect()), 8);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace zered
