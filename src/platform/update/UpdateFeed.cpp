#include "platform/update/UpdateFeed.h"

#include <QXmlStreamReader>

namespace zered::UpdateFeed {

namespace {
const QString kSparkleNs = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

bool isSparkle(const QXmlStreamReader& xml)
{
    return xml.namespaceUri() == kSparkleNs || xml.prefix() == QLatin1String("sparkle");
}

QString sparkleAttribute(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() == name &&
            (a.namespaceUri() == kSparkleNs || a.prefix() == QLatin1String("sparkle")))
            return a.value().toString().trimmed();
    }
    return {};
}

QUrl webUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.isRelative() ? url : QUrl();
}
} // namespace

std::optional<QList<UpdateItem>> parse(const QByteArray& data, QString* error)
{
    QXmlStreamReader xml(data);
    QList<UpdateItem> items;
    bool sawRss = false;
    std::optional<UpdateItem> current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("rss")) {
                sawRss = true;
            } else if (name == QLatin1String("item")) {
                current = UpdateItem{};
            } else if (current) {
                if (name == QLatin1String("title") && !isSparkle(xml)) {
                    current->title = xml.readElementText().trimmed();
                } else if (name == QLatin1String("link") && !isSparkle(xml)) {
                    current->pageUrl = webUrl(xml.readElementText());
                } else if (name == QLatin1String("version") && isSparkle(xml)) {
                    current->version = xml.readElementText().trimmed();
                } else if (name == QLatin1String("shortVersionString") && isSparkle(xml)) {
                    current->displayVersion = xml.readElementText().trimmed();
                } else if (name == QLatin1String("enclosure")) {
                    const auto attrs = xml.attributes();
                    current->downloadUrl = webUrl(attrs.value(QLatin1String("url")).toString());
                    const QString v = sparkleAttribute(attrs, QLatin1String("version"));
                    if (!v.isEmpty())
                        current->version = v;
                    const QString sv = sparkleAttribute(attrs, QLatin1String("shortVersionString"));
                    if (!sv.isEmpty())
                        current->displayVersion = sv;
                }
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item") && current) {
            if (current->displayVersion.isEmpty())
                current->displayVersion = current->version;
            const bool hasVersion = !QVersionNumber::fromString(current->version).isNull();
            if (hasVersion && (current->downloadUrl.isValid() || current->pageUrl.isValid()))
                items.append(*current);
            current.reset();
        }
    }
    if (xml.hasError() || !sawRss) {
        if (error)
            *error = xml.hasError() ? xml.errorString()
                                    : QStringLiteral("the update feed is not an RSS document");
        return std::nullopt;
    }
    return items;
}

std::optional<UpdateItem> newest(const QList<UpdateItem>& items, const QString& current)
{
    const QVersionNumber installed = QVersionNumber::fromString(current);
    std::optional<UpdateItem> best;
    QVersionNumber bestVersion = installed;
    for (const UpdateItem& item : items) {
        const QVersionNumber v = QVersionNumber::fromString(item.version);
        if (QVersionNumber::compare(v, bestVersion) > 0) {
            best = item;
            bestVersion = v;
        }
    }
    return best;
}

bool isSafeToOpen(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

} // namespace zered::UpdateFeed
