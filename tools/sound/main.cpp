// Synthesises the game's sound effects and music tracks into WAV files at build time.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "synth.h"

using namespace twd::sound;
namespace fs = std::filesystem;

namespace {

constexpr float kEffectPeak = 0.7f;  // about −3 dBFS: effects sit under the music's level
// About −4.4 dBFS.
constexpr float kMusicPeak = 0.6f;

// A clash of blades: inharmonic partials that die quickly, over a short burst of noise.
Buffer Clash(float _pitch, uint32_t _seed) {
    // _pitch scales the tones but not the noise. The 1.19 of "battle_b" puts its tones about three
    // semitones above those of "battle_a".
    Buffer b;
    AddNoise(b, 0, 0.02f, 6000, 3000, 0.5f, 0.001f, 0.05f, _seed);
    // Higher partials get weaker and shorter: at pitch 1 the ratio 2.41 gives 2169 Hz with a gain
    // of about 0.09 instead of 0.22, and a last time of 0.12 instead of 0.18.
    for (float ratio : {1.f, 2.41f, 3.83f, 5.2f})
        AddTone(b, 0, 0.01f, 900 * _pitch * ratio, 0.22f / ratio, Wave::kSine, 0.001f,
                0.18f / std::sqrt(ratio));
    // Comes last so that the noise and the tones pass through it together.
    LowPass(b, 7000);
    return b;
}

// Repeats a tone with a noise burst every _gap seconds; three knocks at 0.16 start at 0, 0.16 and
// 0.32. Knock i takes seed _seed + i, so a caller should leave room for _count seeds before the
// next one in use, to keep the bursts different.
Buffer Knock(int _count, float _gap, float _hz, uint32_t _seed) {
    Buffer b;
    for (int i = 0; i < _count; ++i) {
        AddTone(b, i * _gap, 0.005f, _hz, 0.6f, Wave::kSine, 0.002f, 0.09f, _hz * 0.7f);
        AddNoise(b, i * _gap, 0.01f, 1800, 900, 0.35f, 0.001f, 0.04f, _seed + i);
    }
    return b;
}

// Plays MIDI notes in the order given, one every _gap seconds. Where _len is larger than _gap the
// notes overlap: "defeat" has 0.35 against 0.28, so each runs 0.07 s into the next. The filter is
// applied once, to the finished mix.
Buffer Arpeggio(std::initializer_list<int> _notes, float _gap, float _len, Wave _wave, float _gain) {
    Buffer b;
    int i = 0;
    for (int n : _notes) AddTone(b, i++ * _gap, _len, NoteHz(n), _gain, _wave, 0.005f, _len * 1.5f);
    LowPass(b, 6000);
    return b;
}

// Maps each effect's name to the function that builds it. The map is made on the first call, but a
// sound is computed only when main calls its function. The key becomes the file name, so a new
// entry is all a new effect needs, and renaming one renames its file.
const std::map<std::string, std::function<Buffer()>>& Effects() {
    static const std::map<std::string, std::function<Buffer()>> effects = {
        {"woosh",
         [] {
             Buffer b;
             AddNoise(b, 0, 0.18f, 300, 2500, 0.9f, 0.08f, 0.2f, 11);
             return b;
         }},
        {"battle_a", [] { return Clash(1.0f, 21); }},
        {"battle_b", [] { return Clash(1.19f, 22); }},
        {"battle_alert",
         [] {
             Buffer b;
             // Two notes rising five semitones, with 0.06 s between the end of the first length
             // and the start of the second.
             AddTone(b, 0.0f, 0.16f, NoteHz(62), 0.4f, Wave::kSoftSquare, 0.02f, 0.08f);
             AddTone(b, 0.22f, 0.3f, NoteHz(67), 0.4f, Wave::kSoftSquare, 0.02f, 0.2f);
             LowPass(b, 1800);
             return b;
         }},
        {"boat",
         [] {
             // Water lapping at the hull: slow swells of soft noise.
             Buffer b;
             // Swells start at 0, 0.4 and 0.8 s, with seeds 31 to 33 so that they are not copies
             // of each other.
             for (int i = 0; i < 3; ++i) AddNoise(b, i * 0.4f, 0.25f, 500, 250, 0.6f, 0.15f, 0.3f, 31 + i);
             LowPass(b, 1200);
             return b;
         }},
        {"build_start", [] { return Knock(3, 0.16f, 320, 41); }},
        {"click",
         [] {
             Buffer b;
             AddTone(b, 0, 0.004f, 1500, 0.5f, Wave::kSine, 0.001f, 0.03f);
             return b;
         }},
        {"emote",
         [] {
             // A short rising "pop" under a shown emote.
             Buffer b;
             AddTone(b, 0.0f, 0.06f, NoteHz(76), 0.35f, Wave::kTriangle, 0.005f, 0.04f);
             // Starts at 0.05, before the first note's 0.06 are over, so the two run together as
             // one rise.
             AddTone(b, 0.05f, 0.09f, NoteHz(83), 0.3f, Wave::kTriangle, 0.005f, 0.07f);
             return b;
         }},
        {"defeat",
         [] {
             // A falling C minor chord, the counterpart of the rising C major one in "victory".
             return Arpeggio({67, 63, 60, 55}, 0.28f, 0.35f, Wave::kTriangle, 0.35f);
         }},
        {"victory",
         [] {
             Buffer b = Arpeggio({60, 64, 67, 72}, 0.14f, 0.2f, Wave::kTriangle, 0.3f);
             // The closing chord starts at 0.56 = 4 * 0.14, the slot right after the four arpeggio
             // notes. It is added after Arpeggio has filtered its own notes, so it stays
             // unfiltered. If the gap above changes, these start times have to follow.
             AddTone(b, 0.56f, 0.7f, NoteHz(72), 0.25f, Wave::kTriangle, 0.01f, 0.6f);
             AddTone(b, 0.56f, 0.7f, NoteHz(76), 0.18f, Wave::kSine, 0.01f, 0.6f);
             AddTone(b, 0.56f, 0.7f, NoteHz(79), 0.15f, Wave::kSine, 0.01f, 0.6f);
             return b;
         }},
        {"error",
         [] {
             Buffer b;
             AddTone(b, 0, 0.07f, 330, 0.45f, Wave::kTriangle, 0.005f, 0.05f);
             AddTone(b, 0.11f, 0.09f, 247, 0.45f, Wave::kTriangle, 0.005f, 0.08f);
             LowPass(b, 2500);
             return b;
         }},
        {"farm_start",
         [] {
             Buffer b;
             AddNoise(b, 0, 0.12f, 2500, 1200, 0.35f, 0.03f, 0.12f, 51);
             AddTone(b, 0.05f, 0.05f, NoteHz(69), 0.3f, Wave::kPluck, 0.003f, 0.25f);
             return b;
         }},
        {"farm_complete",
         [] {
             return Arpeggio({64, 67, 72}, 0.09f, 0.12f, Wave::kPluck, 0.4f);
         }},
        {"match_ready",
         [] {
             Buffer b;
             AddTone(b, 0, 0.05f, NoteHz(76), 0.35f, Wave::kBell, 0.003f, 0.5f);
             AddTone(b, 0.18f, 0.05f, NoteHz(81), 0.35f, Wave::kBell, 0.003f, 0.7f);
             return b;
         }},
        {"merge",
         [] {
             Buffer b;
             // Each tone is given a second frequency one octave above its first: 60 with 72, and
             // 64 with 76.
             AddTone(b, 0, 0.25f, NoteHz(60), 0.3f, Wave::kSine, 0.05f, 0.2f, NoteHz(72));
             AddTone(b, 0.05f, 0.25f, NoteHz(64), 0.2f, Wave::kSine, 0.05f, 0.2f, NoteHz(76));
             return b;
         }},
        {"road",
         [] {
             Buffer b;
             for (int i = 0; i < 4; ++i)
                 AddNoise(b, i * 0.05f, 0.02f, 1400, 700, 0.45f, 0.002f, 0.05f, 61 + i);
             return b;
         }},
        {"tech_buy",
         [] {
             return Arpeggio({72, 76, 79, 84}, 0.07f, 0.08f, Wave::kBell, 0.3f);
         }},
        {"train",
         [] {
             Buffer b;
             AddTone(b, 0, 0.1f, NoteHz(67), 0.35f, Wave::kSoftSquare, 0.015f, 0.05f);
             AddTone(b, 0.13f, 0.22f, NoteHz(72), 0.35f, Wave::kSoftSquare, 0.015f, 0.15f);
             LowPass(b, 2200);
             return b;
         }},
        {"walk",
         [] {
             Buffer b;
             for (int i = 0; i < 2; ++i) {
                 AddTone(b, i * 0.2f, 0.004f, 140, 0.5f, Wave::kSine, 0.002f, 0.06f, 90);
                 AddNoise(b, i * 0.2f, 0.01f, 900, 500, 0.25f, 0.002f, 0.04f, 71 + i);
             }
             return b;
         }},
        {"coins",
         [] {
             return Arpeggio({88, 91, 88, 93}, 0.06f, 0.04f, Wave::kBell, 0.25f);
         }},
        // Pickups, by their prefabs' "sound" values; then harvest, upgrade and the score screen.
        {"chest",
         [] {
             return Arpeggio({67, 71, 74, 79}, 0.06f, 0.07f, Wave::kBell, 0.28f);
         }},
        {"wood", [] { return Knock(1, 0, 260, 81); }},
        {"stone", [] { return Knock(2, 0.07f, 520, 91); }},
        {"harvest",
         [] {
             return Arpeggio({72, 79}, 0.07f, 0.06f, Wave::kPluck, 0.35f);
         }},
        {"upgrade",
         [] {
             // Two knocks at 0 and 0.12 s, then a chord that begins a quarter of a second in.
             Buffer b = Knock(2, 0.12f, 300, 101);
             Buffer chord = Arpeggio({60, 67, 72}, 0.05f, 0.3f, Wave::kTriangle, 0.22f);
             // b must reach the end of the shifted chord before the loop adds to it, or the loop
             // would write past the buffer. Taking the maximum keeps the knocks from being cut
             // when they last longer.
             b.resize(std::max(b.size(), chord.size() + kRate / 4), 0.f);
             for (size_t i = 0; i < chord.size(); ++i) b[i + kRate / 4] += chord[i];
             return b;
         }},
        {"xp_count",
         [] {
             Buffer b;
             AddTone(b, 0, 0.02f, NoteHz(84), 0.25f, Wave::kSine, 0.002f, 0.05f);
             return b;
         }},
        {"xp_level",
         [] {
             return Arpeggio({72, 76, 79}, 0.08f, 0.15f, Wave::kBell, 0.3f);
         }},
        {"rank_up",
         [] {
             return Arpeggio({65, 69, 72, 77}, 0.1f, 0.18f, Wave::kTriangle, 0.3f);
         }},
        {"rank_down",
         [] {
             // Falls through F minor, where "rank_up" climbs through F major.
             return Arpeggio({72, 68, 65}, 0.14f, 0.2f, Wave::kTriangle, 0.3f);
         }},
    };
    return effects;
}

// Describes one piece for Compose. chords, each chord in it and scale must not be empty: Compose
// takes a remainder by the chord counts, reads the first note of a chord and clamps to the last
// index of scale.
struct Track {
    int root;  // midi note of the key
    float bpm;
    std::vector<std::vector<int>> chords;  // four bars' chords as semitones above the root
    std::vector<int> scale;                // melody notes, semitones above the root
    Wave lead;
    uint32_t seed;
};

// Sixteen calm bars: bass, a soft chord pad, a plucked arpeggio and a wandering melody.
// The tail past the last bar folds back onto the start so the track loops without a seam.
Buffer Compose(const Track& _t) {
    // Seconds. At 84 bpm a beat lasts about 0.714 and a bar 2.857, so sixteen bars come to roughly
    // 45.7.
    const float beat = 60.f / _t.bpm, bar = beat * 4;
    const int bars = 16;
    Buffer b;
    Noise rng(_t.seed);
    // Index into scale, not a pitch. It lives outside the loop so that the melody carries on from
    // bar to bar.
    int step = 2;
    for (int i = 0; i < bars; ++i) {
        // The chords repeat in turn; four of them go round four times in sixteen bars.
        const std::vector<int>& chord = _t.chords[i % _t.chords.size()];
        const float t0 = i * bar;
        // The bass plays on the first and third beat, two octaves below the root. In odd bars the
        // second note lies seven semitones higher, a fifth.
        AddTone(b, t0, beat * 1.6f, NoteHz(_t.root - 24 + chord[0]), 0.22f, Wave::kTriangle, 0.02f, beat);
        AddTone(b, t0 + 2 * beat, beat * 1.6f, NoteHz(_t.root - 24 + chord[0] + (i % 2 ? 7 : 0)), 0.18f,
                Wave::kTriangle, 0.02f, beat);
        for (int n : chord)
            AddTone(b, t0, bar, NoteHz(_t.root - 12 + n), 0.05f, Wave::kSine, bar * 0.3f, bar * 0.5f);
        // Eight half-beat notes per bar, the last four an octave up. For the chord 0, 4, 7 this
        // gives 0, 7, 4, 7, 19, 19, 12, 19. The remainder keeps the index valid for chords of
        // fewer than three notes.
        for (int e = 0; e < 8; ++e) {
            const int n = chord[(e % 2 ? 2 : e / 2) % chord.size()] + (e >= 4 ? 12 : 0);
            AddTone(b, t0 + e * beat / 2, beat * 0.4f, NoteHz(_t.root + n - 12), 0.06f, Wave::kPluck, 0.004f,
                    beat * 0.8f);
        }
        // The melody rests in every fourth bar, ends phrases on a chord tone and closes on the root.
        if (i % 4 == 3 && i != bars - 1) continue;
        for (int k = 0; k < 4; ++k) {
            // Leaves this beat silent. The walk then does not move, so the next note continues
            // from the same step.
            if (rng.Next() < -0.45f) continue;
            const float r = rng.Next();
            // Moves one or two places up or down. Because of the clamp a note can repeat at either
            // end of the scale: from 9 in a scale of ten, + 2 stays at 9.
            step += r < -0.5f ? -2 : r < 0 ? -1 : r < 0.5f ? 1 : 2;
            step = std::clamp(step, 0, static_cast<int>(_t.scale.size()) - 1);
            int note = _t.scale[step];
            // Replaces the pitch only; step keeps its place in the scale for the next bar. In the
            // last bar the first track has the chord 5, 9, 12, so the note is 17 semitones above
            // the root.
            if (k == 3 || i == bars - 1) note = chord[0] + 12;
            // The fourth note is held for 1.6 beats and so reaches into the next bar, while the
            // others stop just short of the next beat.
            const float len = (k == 3 ? 1.6f : 0.9f) * beat;
            AddTone(b, t0 + k * beat, len, NoteHz(_t.root + note), 0.14f, _t.lead, 0.02f, beat * 0.7f);
            // The last bar has a single melody note, on the first beat that was not left silent.
            if (i == bars - 1) break;
        }
    }
    LowPass(b, 5000);
    // Length of exactly sixteen bars in samples. What lies beyond it is the sound still fading
    // from the last notes, and it has to be added to the start before the resize throws it away.
    const size_t loop = static_cast<size_t>(bars * bar * kRate);
    for (size_t i = loop; i < b.size(); ++i) b[i - loop] += b[i];
    b.resize(loop);
    return b;
}

}  // namespace

// Writes the effects, then the music, and stops with 1 at the first file that fails. Files written
// up to then stay.
int main(int _argc, char** _argv) {
    if (_argc != 3 || std::string(_argv[1]) != "--out") {
        std::fprintf(stderr, "usage: twd-sound --out DIR\n");
        return 1;
    }
    const std::string out = _argv[2];
    // Creates missing parent directories too, and an existing directory is fine.
    fs::create_directories(out);
    for (const auto& [name, make] : Effects()) {
        Buffer b = make();
        Finish(b, kEffectPeak, false);
        if (!WriteWav(out + "/" + name + ".wav", b)) {
            std::fprintf(stderr, "sound: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    // Five-note scales over two octaves: the second half repeats the first plus 12. Ten entries
    // give the melody in Compose indices 0 to 9.
    const std::vector<int> major_penta = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    const std::vector<int> minor_penta = {0, 3, 5, 7, 10, 12, 15, 17, 19, 22};
    // Values follow the field order of Track. The position in the array becomes the number in
    // "music-0.wav" and so on, so new tracks belong at the end if existing names are to stay.
    const Track tracks[] = {
        {60, 84, {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}}, major_penta, Wave::kBell, 7},
        {57, 92, {{0, 3, 7}, {8, 12, 15}, {3, 7, 10}, {10, 14, 17}}, minor_penta, Wave::kPluck, 19},
        {65, 76, {{0, 4, 7}, {4, 7, 11}, {5, 9, 12}, {0, 4, 7}}, major_penta, Wave::kTriangle, 23},
    };
    for (size_t i = 0; i < std::size(tracks); ++i) {
        Buffer b = Compose(tracks[i]);
        // Tracks pass true here where the effects pass false; unlike those, they have been folded
        // to loop.
        Finish(b, kMusicPeak, true);
        if (!WriteWav(out + "/music-" + std::to_string(i) + ".wav", b)) return 1;
    }
    return 0;
}
