#pragma once

#include "platform/net/HttpClient.h"
#include "platform/update/UpdateFeed.h"

#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QTimer;

namespace zered {

class Settings;

// How the updater talks to the user. The real one uses dialogs; tests record the calls.
class UpdateUserDriver
{
public:
    virtual ~UpdateUserDriver() = default;
    virtual void showUpToDate(const QString& installedVersion) = 0;
    // A newer release; the driver offers to open its page.
    virtual void showUpdateFound(const UpdateItem& item, const QString& installedVersion) = 0;
    virtual void showError(const QString& message) = 0;
};

// One dialog at a time: a check the user asks for while the background one's offer is still
// open raises that offer rather than stacking a second one like it; another outcome replaces it.
class DialogUpdateUserDriver final : public UpdateUserDriver
{
public:
    void showUpToDate(const QString& installedVersion) override;
    void showUpdateFound(const UpdateItem& item, const QString& installedVersion) override;
    void showError(const QString& message) override;

    // The dialog on screen, if any.
    QMessageBox* shownDialog() const { return shown_; }

private:
    void present(QMessageBox* box);

    QPointer<QMessageBox> shown_;
};

// The updater behind the "Check for Updates…" command: reads the update feed, compares its
// newest release with the installed version and tells the user. Checks run on request and, when
// the automatic flag is on, once a day in the background (silent unless a newer release exists).
class UpdaterController : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kAutomaticChecksKey = "zered_update_automatic_checks";
    static constexpr auto kLastCheckKey = "zered_update_last_check";
    static constexpr int kCheckIntervalMs = 24 * 60 * 60 * 1000;
    static constexpr int kFirstBackgroundCheckMs = 30 * 1000;
    static constexpr int kTimeoutMs = 60 * 1000;

    UpdaterController(Settings& settings, QUrl feedUrl, QString installedVersion,
                      UpdateUserDriver& driver, QObject* parent = nullptr);
    ~UpdaterController() override;

    // Starts the background schedule (when automatic checks are on).
    void startUpdater();

    // True while a check can start: a feed is configured and no check is running.
    bool canCheckForUpdates() const;
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool automatic);

    QUrl feedUrl() const { return feedUrl_; }
    QString installedVersion() const { return installedVersion_; }

public Q_SLOTS:
    // A check the user asked for: every outcome is shown.
    void checkForUpdates();
    // A scheduled check: only a newer release is shown.
    void checkForUpdatesInBackground();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished();

private:
    void startCheck(bool userInitiated);
    QCoro::Task<void> runCheck(bool userInitiated);
    void finishCheck(const HttpOutcome& result, bool userInitiated);
    void scheduleNextBackgroundCheck();

    Settings& settings_;
    QUrl feedUrl_;
    QString installedVersion_;
    UpdateUserDriver& driver_;
    bool running_ = false;
    QTimer* schedule_;
};

} // namespace zered
