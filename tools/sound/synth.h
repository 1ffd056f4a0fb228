#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace twd::sound {

constexpr int kRate = 22050;

// A mono buffer of samples in −1 … 1.
using Buffer = std::vector<float>;

// Deterministic noise, so that every build writes the same files.
class Noise {
public:
    explicit Noise(uint32_t _seed) : state_(_seed ? _seed : 1) {}
    float Next();  // −1 … 1
private:
    uint32_t state_;
};

float Envelope(float _t, float _attack, float _hold, float _release);
float NoteHz(int _midi);

// Adds a tone into _out starting at _start seconds.
enum class Wave { kSine, kTriangle, kSoftSquare, kPluck, kBell };
void AddTone(Buffer& _out, float _start, float _length, float _hz, float _gain, Wave _wave, float _attack,
             float _release, float _glide_to_hz = 0);
// Band-limited noise: a two-pole low-pass from _lo_hz to _hi_hz over the length, under an envelope.
void AddNoise(Buffer& _out, float _start, float _length, float _lo_hz, float _hi_hz, float _gain,
              float _attack, float _release, uint32_t _seed);

void LowPass(Buffer& _b, float _hz);
// Removes any DC offset and brings the peak to _peak (linear), never above; a loop keeps
// its exact length and ends.
void Finish(Buffer& _b, float _peak, bool _loop);
bool WriteWav(const std::string& _path, const Buffer& _b);

}  // namespace twd::sound
