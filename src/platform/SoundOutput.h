#pragma once

#include <QObject>
#include <QString>

namespace zered {

// Plays short sounds, given by the sound output module (PluginModule::sound()), so that the
// media libraries load only once a sound is played. An interface only: nothing of it lives in
// the program, nothing of the program in the module. GUI thread only.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    // Plays a WAV file (a resource path such as ":/sounds/Blow.wav"); silent on a machine without
    // audio output. Each file is decoded once and kept.
    virtual void play(const QString& path) = 0;
};

} // namespace zered

#define ZeredSoundOutput_iid "org.zered.SoundOutput/1"
Q_DECLARE_INTERFACE(zered::SoundOutput, ZeredSoundOutput_iid)
