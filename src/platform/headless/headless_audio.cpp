/*
 * Records every playback, volume, pitch and music request as a line of text and applies it to a
 * small model that the queries read. No time passes here: fades are logged but take effect at
 * once, and an effect counts as playing until it is stopped or finished.
 */
#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <sstream>

namespace twd {

namespace {
// Default stream formatting drops trailing zeros, so 2.0f is logged as "2" and 0.5f as "0.5";
// expected strings must be written the same way.
std::string Number(float _v) {
    std::ostringstream s;
    s << _v;
    return s.str();
}
}  // namespace

void HeadlessAudio::Play(const std::string& _name) {
    calls.push_back("play " + _name);
    playing.insert(_name);
}

void HeadlessAudio::Stop(const std::string& _name) {
    calls.push_back("stop " + _name);
    playing.erase(_name);
}

void HeadlessAudio::SetVolume(const std::string& _name, float _volume) {
    // Clamped before logging, so a request for 1.5 appears as 1.
    _volume = std::clamp(_volume, 0.0f, 1.0f);
    calls.push_back("volume " + _name + " " + Number(_volume));
    volumes[_name] = _volume;
}

void HeadlessAudio::SetPitch(const std::string& _name, float _pitch) {
    calls.push_back("pitch " + _name + " " + Number(_pitch));
    pitches[_name] = _pitch;
}

void HeadlessAudio::MusicPlay(int _track, float _fade_in) {
    calls.push_back("music " + std::to_string(_track) + " fade " + Number(_fade_in));
    // An unknown track is still logged, and leaves no track playing even if one was before.
    music_track = (_track >= 0 && _track < music_tracks) ? _track : -1;
}

void HeadlessAudio::MusicStop(float _fade_out) {
    calls.push_back("music stop fade " + Number(_fade_out));
    music_track = -1;
}

void HeadlessAudio::MusicVolume(float _volume) {
    music_volume_ = std::clamp(_volume, 0.0f, 1.0f);
    calls.push_back("music volume " + Number(music_volume_));
}

bool HeadlessAudio::Called(const std::string& _call) const {
    return std::find(calls.begin(), calls.end(), _call) != calls.end();
}

}  // namespace twd
