#pragma once

#include <QObject>
#include <memory>

namespace zered {

class UpdaterController;
class UpdateUserDriver;

// The software updater as the views see it: whether a check can run now (the "Check for
// Updates…" command follows it) and whether the updater checks by itself (the settings switch).
class UpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
public:
    // Takes the controller and starts it.
    explicit UpdateService(std::unique_ptr<UpdaterController> controller,
                           QObject* parent = nullptr);
    ~UpdateService() override;

    // Feed from ZERED_UPDATE_FEED_URL; without one the updater can never check.
    static UpdateService& shared();
    // The application's version, else the one the build was configured with.
    static QString installedVersion();
    // The build number the build was configured with; empty when it had none.
    static QString buildNumber();

    UpdaterController& updaterController() const { return *updaterController_; }

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
    // Every assignment is written to the updater, the same value again included.
    void setAutomaticallyChecksForUpdates(bool automatic);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool automatic);

private:
    void setCanCheckForUpdates(bool canCheck);

    std::unique_ptr<UpdaterController> updaterController_;
    bool canCheckForUpdates_ = false;
    bool automaticallyChecksForUpdates_ = false;
};

} // namespace zered
