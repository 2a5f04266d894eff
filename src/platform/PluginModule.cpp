#include "platform/PluginModule.h"

#include "platform/Log.h"
#include "platform/PdfEngine.h"
#include "platform/SoundOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace zered {

PluginModule::PluginModule(QString name, QString interfaceId,
                           std::optional<QStringList> directories)
    : name_(std::move(name))
    , interfaceId_(std::move(interfaceId))
    , directories_(std::move(directories))
{}

// The library stays loaded once loaded (its objects may still be in use), so its loader does too.
PluginModule::~PluginModule() = default;

QStringList PluginModule::defaultDirectories()
{
    QStringList directories;
    if (QCoreApplication::instance())
        directories.append(QCoreApplication::applicationDirPath());
#ifdef ZERED_MODULE_DIR
    directories.append(QStringLiteral(ZERED_MODULE_DIR));
#endif
    directories.removeDuplicates();
    return directories;
}

PluginModule& PluginModule::pdf()
{
    static auto* module =
        new PluginModule(QStringLiteral("zered-pdf"), QStringLiteral(ZeredPdfEngine_iid));
    return *module;
}

PluginModule& PluginModule::sound()
{
    static auto* module =
        new PluginModule(QStringLiteral("zered-sound"), QStringLiteral(ZeredSoundOutput_iid));
    return *module;
}

QObject* PluginModule::instance()
{
    QMutexLocker lock(&mutex_);
    if (!tried_) {
        tried_ = true;
        error_ = load();
        if (!error_.isEmpty())
            zlog(QStringLiteral("[Modules] %1 could not be loaded: %2").arg(name_, error_));
    }
    return instance_;
}

QString PluginModule::errorString() const
{
    QMutexLocker lock(&mutex_);
    return error_;
}

QString PluginModule::load()
{
    const QString fileName = name_ + QStringLiteral(".so");
    // The application's folder is known only once the application is made.
    const QStringList directories = directories_.value_or(defaultDirectories());
    QString path;
    for (const QString& directory : directories) {
        const QString candidate = QDir(directory).filePath(fileName);
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return QStringLiteral("%1 is not in %2")
            .arg(fileName, directories.join(QStringLiteral(", ")));
    auto loader = std::make_unique<QPluginLoader>(path);
    // Read before loading: another module's code never runs in this one's place.
    const QString id = loader->metaData().value(QLatin1String("IID")).toString();
    if (id.isEmpty())
        return loader->errorString();
    if (id != interfaceId_)
        return QStringLiteral("%1 is a module of %2, not of %3").arg(path, id, interfaceId_);
    QObject* instance = loader->instance();
    if (!instance)
        return loader->errorString();
    // Made in whichever thread asked first (often a worker): it belongs with the application.
    if (QCoreApplication::instance() &&
        instance->thread() != QCoreApplication::instance()->thread())
        instance->moveToThread(QCoreApplication::instance()->thread());
    loader_ = loader.release();
    instance_ = instance;
    return {};
}

} // namespace zered
