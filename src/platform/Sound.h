#pragma once

#include <QHash>
#include <QString>
#include <memory>

class QSoundEffect;

namespace zered {

// Short interface sounds by name ("Blow"), bundled as WAV files under :/sounds/.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Plays the named sound; an unknown name or a machine without audio output stays silent.
    virtual void play(const QString& name) = 0;
};

class SystemSoundPlayer final : public SoundPlayer
{
public:
    SystemSoundPlayer();
    ~SystemSoundPlayer() override;
    static SystemSoundPlayer& shared();

    void play(const QString& name) override;

private:
    // Loaded on first use and kept: decoding on every copy would delay the cue.
    QHash<QString, QSoundEffect*> effects_;
};

} // namespace zered
