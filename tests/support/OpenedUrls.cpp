#include "OpenedUrls.h"

#include <QDesktopServices>

namespace zered::testsupport {

OpenedUrls::OpenedUrls()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void OpenedUrls::open(const QUrl& url)
{
    urls.append(url);
}

} // namespace zered::testsupport
