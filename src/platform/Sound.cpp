#include "platform/Sound.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace zered {

SystemSoundPlayer::SystemSoundPlayer() = default;

SystemSoundPlayer::~SystemSoundPlayer()
{
    qDeleteAll(effects_);
}

SystemSoundPlayer& SystemSoundPlayer::shared()
{
    static auto* instance = new SystemSoundPlayer;
    return *instance;
}

void SystemSoundPlayer::play(const QString& name)
{
    QSoundEffect* effect = effects_.value(name);
    if (!effect) {
        const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
        if (!QFile::exists(path) || QMediaDevices::audioOutputs().isEmpty())
            return;
        effect = new QSoundEffect;
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
        effects_.insert(name, effect);
    }
    effect->play();
}

} // namespace zered
