#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QPluginLoader;

namespace zered {

// A part of the program built as a library of its own and loaded on its first use, so that a
// start never maps what it may not need: the PDF engine and the sound output bring some twenty
// libraries each. The file is looked for next to the executable, then in the build's output
// folder (where a run from the build tree and the tests find it).
class PluginModule
{
public:
    // `name` is the file's name without ".so"; `interfaceId` the interface its root object gives.
    // Looked for in `directories`, or in defaultDirectories() as they are at the first use.
    PluginModule(QString name, QString interfaceId, std::optional<QStringList> directories = {});
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loaded on the first call, from any thread, and kept; later calls give the same answer. Null
    // when the file is missing, does not load or is another module: errorString() says which,
    // and one log line has said it once.
    QObject* instance();
    template <class Interface>
    Interface* get()
    {
        return qobject_cast<Interface*>(instance());
    }
    QString errorString() const;
    QString name() const { return name_; }

    static QStringList defaultDirectories();

    // The PDF engine (platform/PdfEngine.h) and the sound output (platform/SoundOutput.h).
    static PluginModule& pdf();
    static PluginModule& sound();

private:
    QString load();

    const QString name_;
    const QString interfaceId_;
    const std::optional<QStringList> directories_;
    mutable QMutex mutex_;
    bool tried_ = false;
    QPluginLoader* loader_ = nullptr; // kept, so the library stays loaded to the end
    QObject* instance_ = nullptr;
    QString error_;
};

} // namespace zered
