#include "platform/update/UpdaterController.h"

#include "platform/Settings.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace zered {

void DialogUpdateUserDriver::showUpToDate(const QString& installedVersion)
{
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Zered"),
                                QStringLiteral("You’re up to date!"), QMessageBox::Ok);
    box->setInformativeText(
        QStringLiteral("Zered %1 is the newest version available.").arg(installedVersion));
    box->setAttribute(Qt::WA_DeleteOnClose);
    present(box);
}

void DialogUpdateUserDriver::showUpdateFound(const UpdateItem& item,
                                             const QString& installedVersion)
{
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Zered"),
                                QStringLiteral("A new version of Zered is available!"));
    box->setInformativeText(QStringLiteral("Zered %1 is now available — you have %2. "
                                           "Would you like to open its page?")
                                .arg(item.displayVersion, installedVersion));
    QPushButton* open = box->addButton(QStringLiteral("Open Page"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QUrl page = item.pageToOpen();
    QObject::connect(box, &QMessageBox::buttonClicked, box, [open, page](QAbstractButton* b) {
        if (b == open && UpdateFeed::isSafeToOpen(page))
            QDesktopServices::openUrl(page);
    });
    present(box);
}

void DialogUpdateUserDriver::showError(const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zered"),
                                QStringLiteral("Update Error!"), QMessageBox::Ok);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    present(box);
}

void DialogUpdateUserDriver::present(QMessageBox* box)
{
    if (shown_ && shown_->text() == box->text() &&
        shown_->informativeText() == box->informativeText()) {
        delete box;
        shown_->raise();
        shown_->activateWindow();
        return;
    }
    if (shown_)
        shown_->close();
    shown_ = box;
    box->show();
}

UpdaterController::UpdaterController(Settings& settings, QUrl feedUrl, QString installedVersion,
                                     UpdateUserDriver& driver, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , feedUrl_(std::move(feedUrl))
    , installedVersion_(std::move(installedVersion))
    , driver_(driver)
    , schedule_(new QTimer(this))
{
    if (!feedUrl_.isValid() || feedUrl_.isRelative())
        feedUrl_ = QUrl();
    schedule_->setSingleShot(true);
    connect(schedule_, &QTimer::timeout, this, &UpdaterController::checkForUpdatesInBackground);
}

UpdaterController::~UpdaterController() = default;

void UpdaterController::startUpdater()
{
    scheduleNextBackgroundCheck();
}

bool UpdaterController::canCheckForUpdates() const
{
    return !feedUrl_.isEmpty() && !running_;
}

bool UpdaterController::automaticallyChecksForUpdates() const
{
    return settings_.boolValue(QLatin1String(kAutomaticChecksKey), true);
}

void UpdaterController::setAutomaticallyChecksForUpdates(bool automatic)
{
    settings_.setValue(QLatin1String(kAutomaticChecksKey), automatic);
    scheduleNextBackgroundCheck();
}

void UpdaterController::scheduleNextBackgroundCheck()
{
    schedule_->stop();
    if (feedUrl_.isEmpty() || !automaticallyChecksForUpdates())
        return;
    const QDateTime last = settings_.value(QLatin1String(kLastCheckKey)).toDateTime();
    qint64 wait = kFirstBackgroundCheckMs;
    if (last.isValid()) {
        const qint64 since = last.msecsTo(QDateTime::currentDateTimeUtc());
        wait = std::max<qint64>(kFirstBackgroundCheckMs, kCheckIntervalMs - since);
    }
    schedule_->start(int(std::min<qint64>(wait, kCheckIntervalMs)));
}

void UpdaterController::checkForUpdates()
{
    startCheck(true);
}

void UpdaterController::checkForUpdatesInBackground()
{
    startCheck(false);
}

void UpdaterController::startCheck(bool userInitiated)
{
    if (!canCheckForUpdates())
        return;
    running_ = true;
    Q_EMIT canCheckForUpdatesChanged(false);
    runCheck(userInitiated);
}

QCoro::Task<void> UpdaterController::runCheck(bool userInitiated)
{
    HttpRequest request;
    request.url = feedUrl_;
    request.timeout = std::chrono::milliseconds(kTimeoutMs);
    request.deadline = 2 * request.timeout;
    // A feed is small: anything much larger is not one, and is not read into memory.
    request.maxBodyBytes = UpdateFeed::kMaxFeedBytes;
    request.setHeader("User-Agent", QStringLiteral("Zered/%1").arg(installedVersion_).toUtf8());
    QPointer<UpdaterController> self(this);
    const HttpOutcome result = co_await HttpClient::shared().send(std::move(request));
    if (self)
        finishCheck(result, userInitiated);
}

void UpdaterController::finishCheck(const HttpOutcome& result, bool userInitiated)
{
    running_ = false;
    settings_.setValue(QLatin1String(kLastCheckKey), QDateTime::currentDateTimeUtc());
    Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());

    QString problem;
    std::optional<QList<UpdateItem>> items;
    if (!result.ok()) {
        problem = result.failure == HttpFailure::TooLarge
                      ? QStringLiteral("The update feed is too large.")
                      : result.reason;
    } else if (result.response.status >= 400) {
        problem = QStringLiteral("The update server answered HTTP %1.").arg(result.response.status);
    } else {
        QString parseError;
        items = UpdateFeed::parse(result.response.body, &parseError);
        if (!items)
            problem = QStringLiteral("The update feed could not be read: %1.").arg(parseError);
    }

    if (!problem.isEmpty()) {
        if (userInitiated)
            driver_.showError(problem);
    } else if (auto found = UpdateFeed::newest(*items, installedVersion_)) {
        driver_.showUpdateFound(*found, installedVersion_);
    } else if (userInitiated) {
        driver_.showUpToDate(installedVersion_);
    }
    if (!userInitiated)
        scheduleNextBackgroundCheck();
    Q_EMIT checkFinished();
}

} // namespace zered
