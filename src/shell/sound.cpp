/*
 * Plays sound effects by name and keeps background music going from a call to Update each frame.
 * Update notices when no track is sounding, counts the pause in music_gap and calls MusicStart,
 * and it also carries out the fade that MusicFade merely asks for. The two switches are stored as
 * "music-off" and "sfx-off" keys whose presence alone means off. Start must run before the fades,
 * because it records the volume they restore.
 */
#include "shell/sound.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/cam.h"
#include "world/coord.h"

namespace twd {

const std::vector<std::string>& Sound::EffectNames() {
    static const std::vector<std::string> names = {
        "battle_alert", "boat", "build_start", "click", "defeat", "error", "farm_start", "farm_complete",
        "match_ready", "merge", "road", "tech_buy", "train", "victory", "walk", "woosh", "battle_a",
        "battle_b",
        // Ours: pickups and a castle's new level carry a sound of their own.
        "chest", "wood", "stone", "harvest", "upgrade", "coins"};
    return names;
}

Sound::Sound(Audio* _audio, Prefs* _prefs, const Cam* _cam) : audio_(_audio), prefs_(_prefs), cam_(_cam) {
    int tracks = audio_ ? audio_->MusicTracks() : 0;
    for (int i = 0; i < tracks; ++i) music_list.push_back(i);
}

// The stored switches are applied by toggling, so both flags must still hold their initial true
// here; a second call would switch them back on.
void Sound::Start() {
    if (audio_) music_volume_default = audio_->music_volume();
    if (prefs_ && prefs_->HasKey("music-off")) MusicToggle();
    if (prefs_ && prefs_->HasKey("sfx-off")) SFXToggle();
}

void Sound::SoundPlay(const std::string& _name, const Coord* _check_coord, bool _check_fog) {
    if (!sfx) return;
    if (_check_coord && cam_ &&
        !cam_->Visible({_check_coord->x + 0.5f, _check_coord->y + 0.5f, 0}, _check_fog, false))
        return;
    // The name is checked before the audio pointer, so a misspelt effect is logged even when there
    // is no audio device.
    const auto& names = EffectNames();
    if (std::find(names.begin(), names.end(), _name) == names.end()) {
        Log::App("Unknown sound effect: " + _name);
        return;
    }
    if (!audio_) return;
    if (_name == "boat" && audio_->Playing("boat")) return;
    audio_->Play(_name);
}

void Sound::MusicStart() {
    music_gap = 0;
    if (music_fading) {
        music_fading = false;
        if (audio_) audio_->MusicVolume(music_volume_default);
    }
    if (!audio_ || music_list.empty() || !music_enabled) return;
    if (menu_map && menu_map()) {
        audio_->MusicPlay(music_list[0]);
        return;
    }
    // Steps before playing: with three tracks and music_no at 0 the order is 1, 2, 0. The menu
    // branch above leaves music_no alone.
    music_no = (music_no + 1) % static_cast<int>(music_list.size());
    audio_->MusicPlay(music_list[music_no]);
}

void Sound::MusicFade(bool _start) {
    if (_start) {
        started = true;
        music_fading = true;
        return;
    }
    music_fading = false;
    if (audio_) audio_->MusicVolume(music_volume_default);
}

void Sound::MusicToggle() {
    music_enabled = !music_enabled;
    if (!music_enabled && audio_) audio_->MusicStop();
    if (music_toggle_sprite) music_toggle_sprite(music_enabled ? 0 : 1);
    if (!prefs_) return;
    if (music_enabled)
        prefs_->DeleteKey("music-off");
    else
        prefs_->SetInt("music-off", 1);
    prefs_->Save();
}

void Sound::SFXToggle() {
    sfx = !sfx;
    if (sfx_toggle_sprite) sfx_toggle_sprite(sfx ? 0 : 1);
    if (!prefs_) return;
    if (sfx)
        prefs_->DeleteKey("sfx-off");
    else
        prefs_->SetInt("sfx-off", 1);
    prefs_->Save();
}

void Sound::Update(float _frame_time) {
    bool playing = audio_ && audio_->MusicPlaying();
    if (!playing && !(prefs_ && prefs_->HasKey("music-off"))) {
        music_gap += _frame_time;
        if (!started) {
            // Holding the gap at the full delay lets the first frame after `started` is set begin
            // the music without a pause.
            music_gap = music_delay;
        } else if (music_gap > music_delay) {
            MusicStart();
        }
    }
    if (music_fading && audio_) {
        // The step is per frame, not per second: from volume 1 the fade takes about 200 frames.
        float v = std::max(0.0f, audio_->music_volume() - 0.005f);
        audio_->MusicVolume(v);
        if (v <= 0) {
            audio_->MusicStop();
            music_fading = false;
            audio_->MusicVolume(music_volume_default);
        }
    }
}

}  // namespace twd
