#include "platform/PdfText.h"

#include "model/UnicodeText.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace zered {

QString pdfText(const QString& path, qsizetype characterLimit)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    bool anyText = false;
    qsizetype length = 0;
    for (int page = 0; page < document.pageCount(); ++page) {
        pages.append(document.getAllText(page).text());
        anyText = anyText || !pages.last().isEmpty();
        length += pages.last().size() + 1;
        // Counted in code units first: a text can't hold more characters than code units, and
        // the character count is only paid for once the limit may be reached.
        if (characterLimit >= 0 && length >= characterLimit
            && unicode::characterCount(pages.join(QLatin1Char('\n'))) >= characterLimit)
            break;
    }
    return anyText ? pages.join(QLatin1Char('\n')) : QString();
}

QFuture<QString> pdfTextAsync(const QString& path, qsizetype characterLimit)
{
    // The document object is made, used and destroyed on the worker thread.
    return QtConcurrent::run([path, characterLimit] { return pdfText(path, characterLimit); });
}

} // namespace zered
