#include "platform/PdfText.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace zered {

QString pdfText(const QString& path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    bool anyText = false;
    for (int page = 0; page < document.pageCount(); ++page) {
        pages.append(document.getAllText(page).text());
        anyText = anyText || !pages.last().isEmpty();
    }
    return anyText ? pages.join(QLatin1Char('\n')) : QString();
}

QFuture<QString> pdfTextAsync(const QString& path)
{
    // The document object is made, used and destroyed on the worker thread.
    return QtConcurrent::run([path] { return pdfText(path); });
}

} // namespace zered
