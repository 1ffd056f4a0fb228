/*
 * Builds short mono sounds in a float buffer and saves them as 16-bit WAV. AddTone and AddNoise
 * mix into the buffer with +=, growing it when needed, so layers may overlap and be added in any
 * order. LowPass filters whatever has been mixed so far, so its place among those calls matters.
 * Finish sets the level once the mix is complete, and WriteWav comes last. Apart from the buffer,
 * calls share no state.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace twd::sound {

namespace {
constexpr float kTau = 6.28318530718f;

// Only ever lengthens: a short layer added after a long one must not cut the long one's tail.
void Grow(Buffer& _b, size_t _n) {
    if (_b.size() < _n) _b.resize(_n, 0.f);
}
}  // namespace

// Xorshift step. A zero state would stay zero for ever, which is why the constructor swaps seed 0
// for 1.
float Noise::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (state_ & 0xffffff) / float(0x7fffff) - 1.f;
}

// Linear rise, flat hold, then a squared fall: halfway through the release the gain is 0.25. With
// a zero attack the division is never reached.
float Envelope(float _t, float _attack, float _hold, float _release) {
    if (_t < 0) return 0;
    if (_t < _attack) return _t / _attack;
    _t -= _attack;
    if (_t < _hold) return 1;
    _t -= _hold;
    if (_t < _release) return std::pow(1.f - _t / _release, 2.f);
    return 0;
}

// Equal temperament around note 69 = 440 Hz; 12 notes down, 57 gives 220 Hz.
float NoteHz(int _midi) {
    return 440.f * std::pow(2.f, (_midi - 69) / 12.f);
}

void AddTone(Buffer& _out, float _start, float _length, float _hz, float _gain, Wave _wave, float _attack,
             float _release, float _glide_to_hz) {
    const size_t s0 = static_cast<size_t>(_start * kRate);
    // The release rings on after _length, while the attack counts inside it. Start 0.5, length 1
    // and release 0.5 fill samples 11025 to 44099. _start must not be negative, as it becomes an
    // unsigned index.
    const size_t n = static_cast<size_t>((_length + _release) * kRate);
    Grow(_out, s0 + n);
    float phase = 0;
    const float hold = std::max(0.f, _length - _attack);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float k = std::min(1.f, t / std::max(0.001f, _length + _release));
        // The glide reaches its target at the end of the release, not of _length; 0 means a steady
        // pitch.
        const float hz = _glide_to_hz > 0 ? _hz + (_glide_to_hz - _hz) * k : _hz;
        // Phase is summed in cycles, so a changing pitch bends the wave without jumps.
        phase += hz / kRate;
        phase -= std::floor(phase);
        float v = 0;
        switch (_wave) {
            case Wave::kSine:
                v = std::sin(kTau * phase);
                break;
            case Wave::kTriangle:
                v = 1.f - 4.f * std::fabs(phase - 0.5f);
                break;
            case Wave::kSoftSquare:
                v = std::tanh(2.5f * std::sin(kTau * phase)) * 0.8f;
                break;
            case Wave::kPluck:
                // A few harmonics that fade faster the higher they are: a soft plucked string.
                for (int h = 1; h <= 4; ++h) v += std::sin(kTau * phase * h) * std::exp(-t * 6.f * h) / h;
                break;
            case Wave::kBell:
                v = std::sin(kTau * phase) + 0.4f * std::sin(kTau * phase * 2.76f) * std::exp(-t * 5.f) +
                    0.2f * std::sin(kTau * phase * 5.4f) * std::exp(-t * 9.f);
                v *= 0.7f;
                break;
        }
        _out[s0 + i] += v * _gain * Envelope(t, _attack, hold, _release);
    }
}

void AddNoise(Buffer& _out, float _start, float _length, float _lo_hz, float _hi_hz, float _gain,
              float _attack, float _release, uint32_t _seed) {
    Noise noise(_seed);
    const size_t s0 = static_cast<size_t>(_start * kRate);
    const size_t n = static_cast<size_t>((_length + _release) * kRate);
    Grow(_out, s0 + n);
    float a = 0, b = 0;
    const float hold = std::max(0.f, _length - _attack);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float hz = _lo_hz + (_hi_hz - _lo_hz) * std::min(1.f, t / std::max(0.001f, _length + _release));
        // One-pole coefficient for the current cutoff, about 0.25 at 1000 Hz. It is recomputed per
        // sample because the cutoff sweeps.
        const float c = 1.f - std::exp(-kTau * hz / kRate);
        a += c * (noise.Next() - a);
        b += c * (a - b);
        _out[s0 + i] += b * _gain * Envelope(t, _attack, hold, _release);
    }
}

void LowPass(Buffer& _b, float _hz) {
    const float c = 1.f - std::exp(-kTau * _hz / kRate);
    float y = 0;
    // Filters in place: y takes the new output first, then v receives it.
    for (float& v : _b) v = y += c * (v - y);
}

namespace {
void Settle(Buffer& _b) {
    // A little silence lets the high-pass settle, so no offset is left in the tail.
    _b.resize(_b.size() + kRate / 20, 0.f);
    float prev_in = 0, prev_out = 0;
    const float r = 1.f - kTau * 20.f / kRate;
    for (float& v : _b) {
        const float out = v - prev_in + r * prev_out;
        // Save the input before v is overwritten; the next difference needs the unfiltered sample.
        prev_in = v;
        prev_out = out;
        v = out;
    }
    // Short fades at both ends: no click when a sound starts or is cut.
    const size_t fade = std::min<size_t>(_b.size() / 2, kRate / 200);
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / fade;
        _b[i] *= g;
        _b[_b.size() - 1 - i] *= g;
    }
}
}  // namespace

void Finish(Buffer& _b, float _peak, bool _loop) {
    // A loop keeps its length and ends as they are (its end runs into its start); only
    // the mean is taken out. Other sounds get a filtered, faded finish.
    if (!_loop) Settle(_b);
    double mean = 0;
    for (float v : _b) mean += v;
    if (!_b.empty()) mean /= static_cast<double>(_b.size());
    float peak = 0;
    double square = 0;
    for (float& v : _b) {
        // Peak and level are measured after the mean is removed, so an offset cannot distort the
        // gain.
        v -= static_cast<float>(mean);
        peak = std::max(peak, std::fabs(v));
        square += static_cast<double>(v) * v;
    }
    // Loud, dense sounds are held back by their average level as well as their peak.
    const float rms =
        _b.empty() ? 0.f : static_cast<float>(std::sqrt(square / static_cast<double>(_b.size())));
    constexpr float kLoudest = 0.2f;  // −14 dBFS RMS
    if (peak > 0) {
        float gain = _peak / peak;
        // With peak 0.5, RMS 0.25 and _peak 0.8, the gain of 1.6 would give RMS 0.4, so it drops
        // to 0.8 and the peak ends at 0.4.
        if (rms * gain > kLoudest) gain = kLoudest / rms;
        for (float& v : _b) v *= gain;
    }
}

bool WriteWav(const std::string& _path, const Buffer& _b) {
    std::ofstream out(_path, std::ios::binary);
    auto u32 = [&](uint32_t _v) { out.write(reinterpret_cast<const char*>(&_v), 4); };
    auto u16 = [&](uint16_t _v) { out.write(reinterpret_cast<const char*>(&_v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(_b.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8, plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float v : _b) {
        // Clamping keeps the scaled value within ±32767, so it fits int16_t.
        const float c = std::clamp(v, -1.f, 1.f);
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.f))));
    }
    // A failed open or write leaves the stream in a failed state, so one check here covers the
    // steps above.
    return static_cast<bool>(out);
}

}  // namespace twd::sound
