// Sound control: M and the two volume keys, as SDL's key events reach the
// input handler and the play frame, set the mixer's volumes and are kept in
// the settings file at once; a safe-mode start keeps nothing.
#include "game/sound_control.h"

#include "engine/core/engine.h"
#include "tests/game/play_fixture.h"
#include "tests/support/sdl_events.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

namespace {

void press(int sdl_key) {
    SDL_Event down = key_event(SDL_KEYDOWN, sdl_key), up = key_event(SDL_KEYUP, sdl_key);
    input_handle_event(&down);
    input_handle_event(&up);
}

class SoundControl : public PlayFrame {
  protected:
    void SetUp() override {
        PlayFrame::SetUp();
        ASSERT_EQ(eng_open_audio(), 1); // the dummy driver of the tests
        sound_control_apply();
    }
    void TearDown() override {
        Mix_CloseAudio();
        audio_opened = 0;
        PlayFrame::TearDown();
    }
};

TEST_F(SoundControl, KeysSetTheMixerAndTheSettingsFileAtOnce) {
    const struct {
        const char *name;
        std::vector<int> keys; // pressed before one frame
        int muted, volume;
        int music, effects; // the mixer's volumes after it
        const char *file;
    } steps[] = {
        {"mute", {SDLK_m}, 1, 10, 0, 0, "&videomode=1&videoresolution=1&mute=1&"},
        {"unmute", {SDLK_m}, 0, 10, 32, 128, "&videomode=1&videoresolution=1&"},
        // Each step down is 3 dB quieter: 32 and 128 times 0.708.
        {"down", {SDLK_MINUS}, 0, 9, 23, 91, "&videomode=1&videoresolution=1&volume=9&"},
        {"keypad down twice",
         {SDLK_KP_MINUS, SDLK_KP_MINUS},
         0,
         7,
         11,
         45,
         "&videomode=1&videoresolution=1&volume=7&"},
        {"muted at 7", {SDLK_m}, 1, 7, 0, 0, "&videomode=1&videoresolution=1&mute=1&volume=7&"},
        // Stepping the volume means wanting to hear it.
        {"up unmutes", {SDLK_EQUALS}, 0, 8, 16, 64, "&videomode=1&videoresolution=1&volume=8&"},
        {"keypad up to the top",
         {SDLK_KP_PLUS, SDLK_KP_PLUS, SDLK_PLUS},
         0,
         10,
         32,
         128,
         "&videomode=1&videoresolution=1&"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        for (int k : s.keys) {
            press(k);
            due_frame(); // one release of each key per frame
        }
        EXPECT_EQ(sound_muted, s.muted);
        EXPECT_EQ(sound_volume, s.volume);
        EXPECT_EQ(Mix_VolumeMusic(-1), s.music);
        EXPECT_EQ(Mix_Volume(-1, -1), s.effects);
        EXPECT_EQ(read_file("mok.ini"), s.file);
        EXPECT_EQ(sound_note, SOUND_NOTE_FRAMES); // shown, and fading from the next frame
    }
    // The volume stays within its steps.
    for (int k = 0; k < 12; k++) {
        press(SDLK_MINUS);
        due_frame();
    }
    EXPECT_EQ(sound_volume, 0);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(Mix_Volume(-1, -1), 0);
    // The note goes after its time.
    for (int k = 0; k < SOUND_NOTE_FRAMES; k++)
        due_frame();
    EXPECT_EQ(sound_note, 0);
}

TEST_F(SoundControl, AStartTakesTheKeptVolume) {
    write_file("mok.ini", "&videomode=1&videoresolution=1&volume=4&");
    int width, height, flags;
    ASSERT_EQ(settings_load(&width, &height, &flags), 1);
    sound_control_apply();
    EXPECT_EQ(sound_volume, 4);
    EXPECT_EQ(Mix_VolumeMusic(-1), 4); // 32 at -18 dB
    EXPECT_EQ(Mix_Volume(-1, -1), 16);
    // A file of the two video keys plays as before.
    write_file("mok.ini", "&videomode=1&videoresolution=1&");
    ASSERT_EQ(settings_load(&width, &height, &flags), 1);
    sound_control_apply();
    EXPECT_EQ(sound_muted, 0);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    EXPECT_EQ(Mix_Volume(-1, -1), 128);
}

TEST_F(SoundControl, SafeModeSaysThereIsNoSoundAndKeepsNothing) {
    safe_mode = 1;
    write_file("mok.ini", "&videomode=2&videoresolution=3&");
    for (int k : {SDLK_m, SDLK_MINUS}) {
        press(k);
        due_frame();
        EXPECT_EQ(sound_muted, 0);
        EXPECT_EQ(sound_volume, SOUND_VOLUME_STEPS);
        EXPECT_EQ(sound_note, SOUND_NOTE_FRAMES);
    }
    EXPECT_EQ(read_file("mok.ini"), "&videomode=2&videoresolution=3&");
}

} // namespace
