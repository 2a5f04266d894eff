#include "platform/Sound.h"

#include "platform/PluginModule.h"
#include "platform/SoundOutput.h"

#include <QFile>

namespace zered {

SystemSoundPlayer::SystemSoundPlayer(PluginModule& output)
    : output_(output)
{}

SystemSoundPlayer& SystemSoundPlayer::shared()
{
    static auto* instance = new SystemSoundPlayer(PluginModule::sound());
    return *instance;
}

void SystemSoundPlayer::play(const QString& name)
{
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
    // An unknown name loads nothing.
    if (!QFile::exists(path))
        return;
    if (SoundOutput* output = output_.get<SoundOutput>())
        output->play(path);
}

} // namespace zered
