// The sound output module: QtMultimedia's QSoundEffect behind platform/SoundOutput.h, loaded with
// the first sound.
#include "platform/SoundOutput.h"

#include <QAudioDevice>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <QtPlugin>

namespace zered {

class QtSoundOutput final : public QObject, public SoundOutput
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZeredSoundOutput_iid)
    Q_INTERFACES(zered::SoundOutput)
public:
    void play(const QString& path) override
    {
        QSoundEffect* effect = effects_.value(path);
        if (!effect) {
            if (QMediaDevices::audioOutputs().isEmpty())
                return;
            // Kept to the end, as the module is: decoding on every copy would delay the cue.
            effect = new QSoundEffect;
            effect->setSource(QUrl(QStringLiteral("qrc") + path));
            effects_.insert(path, effect);
        }
        effect->play();
    }

private:
    QHash<QString, QSoundEffect*> effects_;
};

} // namespace zered

#include "QtSoundOutput.moc"
