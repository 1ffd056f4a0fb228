/*
 * Plays sound effects by name and numbered music tracks through SDL_mixer. Play, SetVolume and
 * SetPitch go through Load, which reads an effect's WAV on first use and remembers the outcome in
 * effects_. Play then takes the plain or resampled chunk from ChunkFor and records channel and
 * chunk, which Playing later compares with the mixer's state. Without an open device the mixer
 * calls are skipped, though the track list and music volume are still kept.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/files.h"
#include "platform/log.h"

namespace twd {

namespace {
// Effect names come from code and data; keep them plain so they can only name a file here.
bool PlainName(const std::string& _name) {
    // The cast matters: std::isalnum is undefined for negative char values, which bytes above 127
    // can be.
    return !_name.empty() && _name.size() < 64 && std::all_of(_name.begin(), _name.end(), [](char _c) {
        return std::isalnum(static_cast<unsigned char>(_c)) || _c == '-' || _c == '_';
    });
}
int MixVolume(float _v) {
    return static_cast<int>(std::lround(std::clamp(_v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
int Millis(float _seconds) {
    return std::max(0, static_cast<int>(std::lround(_seconds * 1000.0f)));
}
}  // namespace

SdlAudio::SdlAudio(std::string _sound_dir, bool _open_device) : dir_(std::move(_sound_dir)) {
    // Tracks must be numbered from 0 without gaps: with music-0, music-1 and music-3 the list ends
    // at two. The scan comes before the device is opened, so MusicTracks() gives the count in
    // silent mode too.
    for (int n = 0;; ++n) {
        std::string base = dir_ + "/music-" + std::to_string(n);
        if (Files::Exists(base + ".ogg")) {
            tracks_.push_back(base + ".ogg");
        } else if (Files::Exists(base + ".wav")) {
            tracks_.push_back(base + ".wav");
        } else {
            break;
        }
    }
    if (!_open_device) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Dev(std::string("no audio device (") + SDL_GetError() + "); running silent");
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(32);
    // The device may have opened with other values than requested; ChunkFor converts with the real
    // ones.
    Mix_QuerySpec(&freq_, &format_, &channels_);
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, e] : effects_) {
        if (e.chunk) Mix_FreeChunk(e.chunk);
        for (auto& [p, pitched] : e.pitched) {
            Mix_FreeChunk(pitched.chunk);
            // SDL_mixer does not own the samples of a chunk made from raw memory, so the buffer is
            // freed separately, after its chunk.
            SDL_free(pitched.buffer);
        }
    }
    for (auto& [n, m] : music_) Mix_FreeMusic(m);
    Mix_CloseAudio();
    Mix_Quit();
}

SdlAudio::Effect* SdlAudio::Load(const std::string& _name) {
    if (!open_) return nullptr;
    if (!PlainName(_name)) {
        Log::Dev("sound name refused: " + _name);
        return nullptr;
    }
    Effect& e = effects_[_name];
    // A failed load is also remembered, so a missing file is looked for and logged once, not on
    // each call.
    if (!e.tried) {
        e.tried = true;
        std::string path = dir_ + "/" + _name + ".wav";
        e.chunk = Mix_LoadWAV(path.c_str());
        if (!e.chunk) Log::Dev("sound " + path + " does not load: " + Mix_GetError());
    }
    return e.chunk ? &e : nullptr;
}

// SDL_mixer has no pitch control: a pitched effect is the sound resampled as if it had
// been recorded at rate × pitch, kept for the next play at that pitch.
Mix_Chunk* SdlAudio::ChunkFor(Effect& _e) {
    // Rounding to hundredths bounds the cache to keys 25 to 400; 1.5 becomes 150, and 100 needs no
    // resampling.
    int key = static_cast<int>(std::lround(std::clamp(_e.pitch, 0.25f, 4.0f) * 100.0f));
    if (key == 100) return _e.chunk;
    auto it = _e.pitched.find(key);
    if (it != _e.pitched.end()) return it->second.chunk;
    SDL_AudioCVT cvt;
    // At 44100 Hz and key 150 the source is declared as 66150 Hz. Converting that to 44100 leaves
    // two thirds of the samples, which play 1.5 times as fast and as high.
    int rate = std::max(1, freq_ * key / 100);
    if (SDL_BuildAudioCVT(&cvt, format_, static_cast<Uint8>(channels_), rate, format_,
                          static_cast<Uint8>(channels_), freq_) < 0)
        return _e.chunk;
    cvt.len = static_cast<int>(_e.chunk->alen);
    // The conversion runs in place, so the buffer needs room for its largest intermediate size,
    // len * len_mult.
    cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len) * cvt.len_mult));
    if (!cvt.buf) return _e.chunk;
    std::memcpy(cvt.buf, _e.chunk->abuf, _e.chunk->alen);
    if (SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(cvt.buf);
        return _e.chunk;
    }
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(cvt.buf, static_cast<Uint32>(cvt.len_cvt));
    if (!chunk) {
        SDL_free(cvt.buf);
        return _e.chunk;
    }
    // The chunk points into cvt.buf, so the two are kept together until the destructor.
    _e.pitched[key] = Pitched{chunk, cvt.buf};
    return chunk;
}

void SdlAudio::Play(const std::string& _name) {
    Effect* e = Load(_name);
    if (!e) return;
    // Replaying an effect restarts it instead of overlapping it with itself.
    if (Playing(_name)) Mix_HaltChannel(e->channel);
    Mix_Chunk* chunk = ChunkFor(*e);
    e->channel = Mix_PlayChannel(-1, chunk, 0);
    e->playing = e->channel >= 0 ? chunk : nullptr;
    // The volume is set after starting because the channel is only known then, and it may still
    // carry another effect's volume.
    if (e->channel >= 0) Mix_Volume(e->channel, MixVolume(e->volume));
}

void SdlAudio::Stop(const std::string& _name) {
    // Playing is true only for an existing entry, so the lookup by [] cannot insert one.
    if (Playing(_name)) Mix_HaltChannel(effects_[_name].channel);
}

bool SdlAudio::Playing(const std::string& _name) const {
    if (!open_) return false;
    auto it = effects_.find(_name);
    if (it == effects_.end() || it->second.channel < 0) return false;
    // The channel may have been handed to another effect since.
    return Mix_Playing(it->second.channel) && Mix_GetChunk(it->second.channel) == it->second.playing;
}

void SdlAudio::SetVolume(const std::string& _name, float _volume) {
    Effect* e = Load(_name);
    if (!e) return;
    e->volume = std::clamp(_volume, 0.0f, 1.0f);
    if (Playing(_name)) Mix_Volume(e->channel, MixVolume(e->volume));
}

void SdlAudio::SetPitch(const std::string& _name, float _pitch) {
    Effect* e = Load(_name);
    if (e && _pitch > 0.0f) e->pitch = _pitch;
}

void SdlAudio::MusicPlay(int _track, float _fade_in) {
    if (!open_ || _track < 0 || _track >= MusicTracks()) return;
    Mix_Music*& m = music_[_track];
    if (!m) m = Mix_LoadMUS(tracks_[_track].c_str());
    if (!m) {
        Log::Dev("music " + tracks_[_track] + " does not load: " + Mix_GetError());
        // Dropping the null entry lets a later call try the file again.
        music_.erase(_track);
        return;
    }
    Mix_VolumeMusic(MixVolume(music_volume_));
    if (_fade_in > 0.0f) {
        Mix_FadeInMusic(m, 1, Millis(_fade_in));
    } else {
        Mix_PlayMusic(m, 1);
    }
}

void SdlAudio::MusicStop(float _fade_out) {
    if (!open_) return;
    if (_fade_out > 0.0f && Mix_PlayingMusic()) {
        Mix_FadeOutMusic(Millis(_fade_out));
    } else {
        Mix_HaltMusic();
    }
}

bool SdlAudio::MusicPlaying() const {
    return open_ && Mix_PlayingMusic();
}

void SdlAudio::MusicVolume(float _volume) {
    music_volume_ = std::clamp(_volume, 0.0f, 1.0f);
    if (open_) Mix_VolumeMusic(MixVolume(music_volume_));
}

}  // namespace twd
