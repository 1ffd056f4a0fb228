#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace twd {

// SDL_mixer sound. Without an audio device the game runs silent; that is said once.
class SdlAudio : public Audio {
public:
    // `_sound_dir` holds "<name>.wav" effects and "music-<n>.ogg" or ".wav" tracks.
    // Without `_open_device` it stays silent from the start.
    explicit SdlAudio(std::string _sound_dir, bool _open_device = true);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool available() const { return open_; }

    void Play(const std::string& _name) override;
    void Stop(const std::string& _name) override;
    bool Playing(const std::string& _name) const override;
    void SetVolume(const std::string& _name, float _volume) override;
    void SetPitch(const std::string& _name, float _pitch) override;

    int MusicTracks() const override { return static_cast<int>(tracks_.size()); }
    void MusicPlay(int _track, float _fade_in = 0.0f) override;
    void MusicStop(float _fade_out = 0.0f) override;
    bool MusicPlaying() const override;
    void MusicVolume(float _volume) override;
    float music_volume() const override { return music_volume_; }

private:
    struct Pitched {
        Mix_Chunk* chunk = nullptr;
        uint8_t* buffer = nullptr;
    };
    struct Effect {
        Mix_Chunk* chunk = nullptr;
        bool tried = false;
        int channel = -1;
        Mix_Chunk* playing = nullptr;  // the chunk started on `channel`
        float volume = 1.0f, pitch = 1.0f;
        std::map<int, Pitched> pitched;  // by pitch in hundredths
    };
    Effect* Load(const std::string& _name);
    Mix_Chunk* ChunkFor(Effect& _effect);

    std::string dir_;
    bool open_ = false;
    int freq_ = 0, channels_ = 0;
    uint16_t format_ = 0;
    std::map<std::string, Effect> effects_;
    std::vector<std::string> tracks_;  // file of each track number
    std::map<int, Mix_Music*> music_;
    float music_volume_ = 1.0f;
};

}  // namespace twd
