#include "design/BundledImages.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

namespace zered::BundledImages {

namespace {
// Touched on the GUI thread only; the workers decode into their futures.
QHash<QString, QFuture<QImage>>& decoding()
{
    static QHash<QString, QFuture<QImage>> futures;
    return futures;
}
} // namespace

void prefetch(const QString& path)
{
    if (decoding().contains(path))
        return;
    decoding().insert(path, QtConcurrent::run([path] { return QImage(path); }));
}

QPixmap pixmap(const QString& path)
{
    const auto it = decoding().constFind(path);
    if (it == decoding().cend())
        return QPixmap(path);
    return QPixmap::fromImage(it->result());
}

} // namespace zered::BundledImages
