#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace zered {

// The product site's pages, below the configured site root (ZERED_SITE_URL).
namespace SiteLinks {
inline const QString faq = QStringLiteral("/faq");
inline const QString privacy = QStringLiteral("/privacy");
inline const QString terms = QStringLiteral("/terms");
inline const QString contact = QStringLiteral("/contact");

// The root followed by the path ("" for the root itself), when that makes an http or https
// address with a host; nothing otherwise, so a bad root never reaches the desktop's opener.
std::optional<QUrl> pageUrl(const QString& root, const QString& path);
// Opens the page of the configured root in the user's browser; does nothing when no address
// can be formed. Answers whether it handed one over.
bool open(const QString& path);
} // namespace SiteLinks

} // namespace zered
