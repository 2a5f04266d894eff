#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <optional>

namespace zered {

// One release announced by the update feed.
struct UpdateItem
{
    QString title;
    QString version;        // machine version ("sparkle:version")
    QString displayVersion; // "sparkle:shortVersionString", else the version
    QUrl downloadUrl;       // the enclosure's url
    QUrl pageUrl;           // the item's <link>: the release's page

    // The page shown to the user: the release page, else the download itself.
    QUrl pageToOpen() const { return pageUrl.isValid() ? pageUrl : downloadUrl; }
};

// An appcast: RSS 2.0 whose items carry a version and a download link, in the form the common
// desktop update frameworks publish. Items without a usable version or link are skipped.
namespace UpdateFeed {

constexpr qsizetype kMaxFeedBytes = 2 * 1024 * 1024;

// nullopt with a reason when the text is not an RSS feed at all.
std::optional<QList<UpdateItem>> parse(const QByteArray& xml, QString* error = nullptr);

// The item with the highest version above `current`, if any.
std::optional<UpdateItem> newest(const QList<UpdateItem>& items, const QString& current);

// Only web pages may be handed to the desktop's opener: a feed is outside input, and a file: or
// custom-scheme address could start a local program.
bool isSafeToOpen(const QUrl& url);

} // namespace UpdateFeed

} // namespace zered
