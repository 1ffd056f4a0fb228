#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace twd {

class Audio;
class Cam;
class Prefs;
class Knight;
struct Coord;

// Sound effects by name and the music cycle with its pauses and fades.
class Sound {
public:
    static const std::vector<std::string>& EffectNames();

    std::vector<int> music_list;  // track numbers; 0 is the menu track
    int music_no = 0;
    bool music_fading = false;
    float music_delay = 2;
    float music_gap = 0;
    float music_volume_default = 1;
    bool sfx = true;
    bool started = false;
    bool music_enabled = true;
    // The knights whose walking or sailing sound runs.
    Knight* knight_walking = nullptr;
    Knight* knight_sailing = nullptr;

    // Settings switches: 0 shows "on", 1 "off".
    std::function<void(int)> music_toggle_sprite;
    std::function<void(int)> sfx_toggle_sprite;
    // Whether a menu background map is running.
    std::function<bool()> menu_map;

    Sound(Audio* _audio, Prefs* _prefs, const Cam* _cam);

    // Remembers the music volume and applies the stored "off" switches.
    void Start();
    void SoundPlay(const std::string& _name, const Coord* _check_coord = nullptr, bool _check_fog = false);
    void MusicStart();
    void MusicFade(bool _start);
    void MusicToggle();
    void SFXToggle();
    // Once per frame.
    void Update(float _frame_time);

private:
    Audio* audio_;
    Prefs* prefs_;
    const Cam* cam_;
};

}  // namespace twd
