#pragma once

#include <QFuture>
#include <QString>

namespace zered {

class PluginModule;

// The text layer of a PDF file: the pages' texts in order, joined with "\n". Empty when the file
// does not open as a PDF, none of its pages has any text (a scan, say) or the PDF engine module
// does not load (its log line says why). With a `characterLimit` (user-perceived characters), no
// page is read once the text holds that many: a caller that keeps only the start need not pay
// for a long document's every page.
QString pdfText(const QString& path, qsizetype characterLimit = -1);
QString pdfText(const QString& path, qsizetype characterLimit, PluginModule& engine);

// The same, read on a worker thread so a large document never stalls the GUI (nor does loading
// the engine).
QFuture<QString> pdfTextAsync(const QString& path, qsizetype characterLimit = -1);

} // namespace zered
