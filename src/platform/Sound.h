#pragma once

#include <QString>

namespace zered {

class PluginModule;

// Short interface sounds by name ("Blow"), bundled as WAV files under :/sounds/.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Plays the named sound; an unknown name or a machine without audio output stays silent.
    virtual void play(const QString& name) = 0;
};

// Plays through the sound output module, loaded with the first sound; without it, silent.
class SystemSoundPlayer final : public SoundPlayer
{
public:
    explicit SystemSoundPlayer(PluginModule& output);
    static SystemSoundPlayer& shared();

    void play(const QString& name) override;

private:
    PluginModule& output_;
};

} // namespace zered
