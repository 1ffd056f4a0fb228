#pragma once
#include <string>

namespace twd {

// Sound effects by name and the music player. Effects are the generated sound folder's
// "<name>.wav"; music tracks are numbered from 0 ("music-<n>"). A device without audio plays
// nothing and reports nothing as playing.
class Audio {
public:
    virtual ~Audio() = default;

    // Plays the effect from the start (restarting it when it already plays).
    virtual void Play(const std::string& _name) = 0;
    virtual void Stop(const std::string& _name) = 0;
    virtual bool Playing(const std::string& _name) const = 0;
    // 0 … 1; applies to the running and later plays of that effect.
    virtual void SetVolume(const std::string& _name, float _volume) = 0;
    // 1 is the recorded pitch; 2 an octave up.
    virtual void SetPitch(const std::string& _name, float _pitch) = 0;

    virtual int MusicTracks() const = 0;
    // Starts track `_track`, fading in over `_fade_in` seconds (0: at once).
    virtual void MusicPlay(int _track, float _fade_in = 0.0f) = 0;
    // Stops the music, fading out over `_fade_out` seconds (0: at once).
    virtual void MusicStop(float _fade_out = 0.0f) = 0;
    virtual bool MusicPlaying() const = 0;
    virtual void MusicVolume(float _volume) = 0;
    virtual float music_volume() const = 0;
};

}  // namespace twd
