#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace twd {

// Silent audio that remembers what it was asked, for tests ("play click", "music 0 fade 2").
class HeadlessAudio : public Audio {
public:
    std::vector<std::string> calls;
    std::set<std::string> playing;
    std::map<std::string, float> volumes, pitches;
    int music_tracks = 3;
    int music_track = -1;  // the track playing, -1 none

    void Play(const std::string& _name) override;
    void Stop(const std::string& _name) override;
    bool Playing(const std::string& _name) const override { return playing.count(_name) > 0; }
    void SetVolume(const std::string& _name, float _volume) override;
    void SetPitch(const std::string& _name, float _pitch) override;

    int MusicTracks() const override { return music_tracks; }
    void MusicPlay(int _track, float _fade_in = 0.0f) override;
    void MusicStop(float _fade_out = 0.0f) override;
    bool MusicPlaying() const override { return music_track >= 0; }
    void MusicVolume(float _volume) override;
    float music_volume() const override { return music_volume_; }

    // An effect or the track comes to its end by itself.
    void Finish(const std::string& _name) { playing.erase(_name); }
    void FinishMusic() { music_track = -1; }
    bool Called(const std::string& _call) const;

private:
    float music_volume_ = 1.0f;
};

}  // namespace twd
