#include "platform/update/UpdateService.h"

#include "platform/AppConfig.h"
#include "platform/Settings.h"
#include "platform/update/UpdaterController.h"

#include <QCoreApplication>
#include <QTimer>

namespace zered {

UpdateService::UpdateService(std::unique_ptr<UpdaterController> controller, QObject* parent)
    : QObject(parent)
    , updaterController_(std::move(controller))
{
    updaterController_->startUpdater();
    // Read once; later changes made elsewhere are not mirrored, and creating the service
    // never writes the flag back.
    automaticallyChecksForUpdates_ = updaterController_->automaticallyChecksForUpdates();

    // The can-check flag is delivered on the event loop: its first value arrives on a later
    // turn, never during creation.
    connect(updaterController_.get(), &UpdaterController::canCheckForUpdatesChanged, this,
            &UpdateService::setCanCheckForUpdates, Qt::QueuedConnection);
    QTimer::singleShot(0, this,
                       [this] { setCanCheckForUpdates(updaterController_->canCheckForUpdates()); });
}

UpdateService::~UpdateService() = default;

QString UpdateService::installedVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(ZERED_VERSION) : version;
}

QString UpdateService::buildNumber()
{
    return QStringLiteral(ZERED_BUILD_NUMBER);
}

UpdateService& UpdateService::shared()
{
    static auto* driver = new DialogUpdateUserDriver;
    static auto* instance = new UpdateService(std::make_unique<UpdaterController>(
        Settings::shared(), QUrl(AppConfig::current().updateFeedUrl), installedVersion(), *driver));
    return *instance;
}

void UpdateService::setCanCheckForUpdates(bool canCheck)
{
    if (canCheckForUpdates_ == canCheck)
        return;
    canCheckForUpdates_ = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

void UpdateService::setAutomaticallyChecksForUpdates(bool automatic)
{
    const bool changed = automaticallyChecksForUpdates_ != automatic;
    automaticallyChecksForUpdates_ = automatic;
    updaterController_->setAutomaticallyChecksForUpdates(automatic);
    if (changed)
        Q_EMIT automaticallyChecksForUpdatesChanged(automatic);
}

} // namespace zered
