#include "mainwindow/SiteLinks.h"

#include "platform/AppConfig.h"

#include <QDesktopServices>

namespace zered::SiteLinks {

std::optional<QUrl> pageUrl(const QString& root, const QString& path)
{
    QString text = root.trimmed();
    // "https://site/" + "/faq" is one page, not "https://site//faq".
    while (!path.isEmpty() && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text + path, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

bool open(const QString& path)
{
    const std::optional<QUrl> url = pageUrl(AppConfig::current().siteUrl, path);
    if (!url)
        return false;
    QDesktopServices::openUrl(*url);
    return true;
}

} // namespace zered::SiteLinks
