#pragma once

#include <QFuture>
#include <QString>

namespace zered {

// The text layer of a PDF file: the pages' texts in order, joined with "\n". Empty when the file
// does not open as a PDF or none of its pages has any text (a scan, say). With a `characterLimit`
// (user-perceived characters), no page is read once the text holds that many: a caller that
// keeps only the start need not pay for a long document's every page.
QString pdfText(const QString& path, qsizetype characterLimit = -1);

// The same, read on a worker thread so a large document never stalls the GUI.
QFuture<QString> pdfTextAsync(const QString& path, qsizetype characterLimit = -1);

} // namespace zered
