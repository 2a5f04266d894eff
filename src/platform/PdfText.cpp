#include "platform/PdfText.h"

#include "model/UnicodeText.h"
#include "platform/PdfEngine.h"
#include "platform/PluginModule.h"
#include "platform/Workers.h"

#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace zered {

QString pdfText(const QString& path, qsizetype characterLimit)
{
    return pdfText(path, characterLimit, PluginModule::pdf());
}

QString pdfText(const QString& path, qsizetype characterLimit, PluginModule& engine)
{
    PdfEngine* pdf = engine.get<PdfEngine>();
    if (!pdf)
        return {};
    const std::unique_ptr<PdfDocument> document = pdf->openFile(path);
    if (!document)
        return {};
    QStringList pages;
    bool anyText = false;
    qsizetype length = 0;
    for (int page = 0; page < document->pageCount(); ++page) {
        pages.append(document->pageText(page));
        anyText = anyText || !pages.last().isEmpty();
        length += pages.last().size() + 1;
        // Counted in code units first: a text can't hold more characters than code units, and
        // the character count is only paid for once the limit may be reached.
        if (characterLimit >= 0 && length >= characterLimit &&
            unicode::characterCount(pages.join(QLatin1Char('\n'))) >= characterLimit)
            break;
    }
    return anyText ? pages.join(QLatin1Char('\n')) : QString();
}

QFuture<QString> pdfTextAsync(const QString& path, qsizetype characterLimit)
{
    // The document object is made, used and destroyed on the worker thread.
    return QtConcurrent::run(Workers::pool(),
                             [path, characterLimit] { return pdfText(path, characterLimit); });
}

} // namespace zered
