#pragma once

#include <QFuture>
#include <QString>

namespace zered {

// The text layer of a PDF file: the pages' texts in order, joined with "\n". Empty when the file
// does not open as a PDF or none of its pages has any text (a scan, say).
QString pdfText(const QString& path);

// The same, read on a worker thread so a large document never stalls the GUI.
QFuture<QString> pdfTextAsync(const QString& path);

} // namespace zered
