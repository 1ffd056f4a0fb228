/*
 * Drives the sound code against a headless audio device that records its calls, so effects, stored
 * switches and music can be checked without hearing them. Time passes only through Frames, in
 * steps of 1/60 s, which makes the silences and fades exact counts of frames. A track of -1 means
 * that no music plays.
 */
#include "shell/sound.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/headless/headless_audio.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/cam.h"
#include "world/coord.h"
#include "world/map.h"

namespace twd {
namespace {

// sound is declared last, so it is destroyed before the audio, prefs and cam it points to.
struct SoundFixture : ::testing::Test {
    HeadlessAudio audio;
    Prefs prefs{(std::filesystem::temp_directory_path() / "tidewold-sound-test.json").string()};
    Camera camera;
    Clock clock;
    Map map;
    Cam cam{&camera, &clock};
    bool menu = false;
    std::unique_ptr<Sound> sound;

    void SetUp() override {
        // The prefs file outlives a test, so a switch stored by an earlier one would otherwise
        // carry over.
        prefs.DeleteAll();
        map.width = map.height = 20;
        cam.env.map = &map;
        camera.position = {5, 5};
        cam.Configure(false);
        Make();
    }
    // Called again within a test, this acts as a restart: a new Sound over the same prefs and
    // audio.
    void Make() {
        sound = std::make_unique<Sound>(&audio, &prefs, &cam);
        sound->menu_map = [this] { return menu; };
        sound->Start();
    }
    void Frames(int _n) {
        for (int i = 0; i < _n; ++i) sound->Update(1.0f / 60);
    }
};

TEST_F(SoundFixture, EffectsByNameWithTheScreenCheck) {
    // near is where the camera stands; far lies well outside the 20 by 20 map, so only the first
    // may play.
    Coord near(5, 5), far(40, 40);
    sound->SoundPlay("merge", &near);
    sound->SoundPlay("merge", &far);
    EXPECT_EQ(std::count(audio.calls.begin(), audio.calls.end(), "play merge"), 1);
    std::vector<std::string> logged;
    Log::SetDebugLog(true);
    Log::SetAppSink([&](std::string_view _l) { logged.emplace_back(_l); });
    sound->SoundPlay("trumpet");
    // The sink writes to a local vector, so it is removed before an ASSERT can leave the test.
    Log::SetAppSink(nullptr);
    Log::SetDebugLog(false);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Twd: Unknown sound effect: trumpet");
}

TEST_F(SoundFixture, BoatStartsOnlyWhenSilent) {
    sound->SoundPlay("boat");
    sound->SoundPlay("boat");
    EXPECT_EQ(std::count(audio.calls.begin(), audio.calls.end(), "play boat"), 1);
    sound->SoundPlay("click");
    sound->SoundPlay("click");
    EXPECT_EQ(std::count(audio.calls.begin(), audio.calls.end(), "play click"), 2);
}

TEST_F(SoundFixture, SwitchesAreStoredAndAppliedAtStart) {
    sound->SFXToggle();
    sound->MusicToggle();
    EXPECT_EQ(prefs.GetInt("sfx-off"), 1);
    EXPECT_EQ(prefs.GetInt("music-off"), 1);
    Make();
    EXPECT_FALSE(sound->sfx);
    EXPECT_FALSE(sound->music_enabled);
    sound->SoundPlay("click");
    EXPECT_FALSE(audio.Called("play click"));
    sound->SFXToggle();
    EXPECT_FALSE(prefs.HasKey("sfx-off"));
}

TEST_F(SoundFixture, MusicOffNeverStartsATrack) {
    sound->MusicToggle();
    sound->MusicFade(true);
    Frames(600);
    EXPECT_EQ(audio.music_track, -1);
}

TEST_F(SoundFixture, MenuRepeatsTrackZeroMatchesCycle) {
    menu = true;
    sound->MusicStart();
    EXPECT_EQ(audio.music_track, 0);
    audio.FinishMusic();
    sound->MusicFade(true);  // a new map: the cycle has started
    Frames(60);
    EXPECT_EQ(audio.music_track, -1);  // 2 s of silence first
    // 60 + 70 frames are 2.17 s, just past the silence.
    Frames(70);
    EXPECT_EQ(audio.music_track, 0);
    menu = false;
    std::vector<int> tracks;
    for (int i = 0; i < 4; ++i) {
        audio.FinishMusic();
        Frames(130);
        tracks.push_back(audio.music_track);
    }
    // The cycle carries on from the menu's track 0 and wraps after track 2.
    EXPECT_EQ(tracks, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(SoundFixture, FadeLowersVolumeThenStopsAndRestores) {
    sound->MusicStart();
    ASSERT_GE(audio.music_track, 0);
    sound->MusicFade(true);
    // 100 frames halve the volume, so 200 silence it; the 210 run in all are past the end.
    Frames(100);
    EXPECT_NEAR(audio.music_volume(), 0.5f, 0.01f);
    Frames(110);
    EXPECT_EQ(audio.music_track, -1);
    EXPECT_FLOAT_EQ(audio.music_volume(), 1.0f);
    EXPECT_FALSE(sound->music_fading);
}

}  // namespace
}  // namespace twd
