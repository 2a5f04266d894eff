#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace zered::testsupport {

// While it lives, web addresses handed to the desktop's opener (QDesktopServices::openUrl) are
// recorded here instead of reaching a browser.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url);
};

} // namespace zered::testsupport
