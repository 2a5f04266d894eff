#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zered {

namespace {

// The settings are the user's own: their folder is theirs alone and the file is made readable by
// them alone before anything is written to it (later saves keep the file's rights).
void keepToTheOwner(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    struct stat status
    {
    };
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
}

} // namespace

Settings::Settings(std::unique_ptr<QSettings> store, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
{
    if (QFileInfo(store_->fileName()).isAbsolute())
        keepToTheOwner(store_->fileName());
}

Settings::~Settings() = default;

Settings& Settings::shared()
{
    static Settings* instance = new Settings(
        std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                    QStringLiteral("RudivUD"), QStringLiteral("Zered")));
    return *instance;
}

void Settings::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        defaults_.insert(it.key(), it.value());
}

QVariant Settings::value(const QString& key) const
{
    if (store_->contains(key))
        return store_->value(key);
    return defaults_.value(key);
}

bool Settings::boolValue(const QString& key, bool fallback) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    // QSettings' INI format reads booleans back as the strings "true"/"false".
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("true") || v.toString() == QLatin1String("1");
    return v.toBool();
}

QString Settings::stringValue(const QString& key, const QString& fallback) const
{
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}

bool Settings::isStored(const QString& key) const
{
    return store_->contains(key);
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    store_->setValue(key, value);
    Q_EMIT changed(key);
}

void Settings::remove(const QString& key)
{
    store_->remove(key);
    Q_EMIT changed(key);
}

void Settings::sync()
{
    store_->sync();
}

} // namespace zered
