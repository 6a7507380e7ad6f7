// The pause: losing focus (SDL's activation events through the input
// handler) or the pause key stops the world, holds the mixer and shows
// "Paused"; focus coming back, or the key again, resumes. The menu keeps the
// world running and leaves the key alone.
#include "game/pause.h"

#include "engine/core/engine.h"
#include "game/menu.h"
#include "tests/game/play_fixture.h"
#include "tests/support/sdl_events.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

namespace {

// How many pixels of the middle of the window show the pause card's dark fill.
int pause_card_pixels(void) {
    int n = 0;
    for (int y = 240; y < 480; y += 4)
        for (int x = 220; x < 420; x += 4) {
            Uint8 rgba[4];
            glReadBuffer(GL_BACK);
            test_window_pixel(x, y, rgba);
            n += rgba[0] < 16 && rgba[1] > 8 && rgba[1] < 28 && rgba[2] > 25 && rgba[2] < 45;
        }
    return n;
}

TEST_F(PlayFrame, LosingFocusOrIconifyingStopsTheWorldUntilFocusReturns) {
    make_open_level();
    use_game_font();
    ASSERT_EQ(make_player(), 1);
    ASSERT_EQ(eng_open_audio(), 1); // the dummy driver of the tests
    // A silent loop on a channel, to see the mixer held.
    static Uint8 silence[4096];
    Mix_Chunk *loop = Mix_QuickLoad_RAW(silence, sizeof silence);
    ASSERT_NE(loop, nullptr);
    int channel = Mix_PlayChannel(-1, loop, -1);
    ASSERT_GE(channel, 0);
    menu_open = 0;
    const struct {
        const char *name;
        int state;
    } losses[] = {{"focus", SDL_APPINPUTFOCUS}, {"iconify", SDL_APPACTIVE}};
    for (const auto &loss : losses) {
        SCOPED_TRACE(loss.name);
        due_frame();
        EXPECT_EQ(pause_card_pixels(), 0);

        const SDL_Event lost = activation(loss.state, 0), back = activation(loss.state, 1);
        input_handle_event(&lost);
        float x0, y0, x1, y1;
        player_centre(&x0, &y0);
        int fade = logo_fade_count;
        cue_fusion1 = 1; // asked for by the last step; must wait
        for (int k = 0; k < 5; k++)
            due_frame();
        player_centre(&x1, &y1);
        EXPECT_EQ(pause_holds(), 1);
        EXPECT_EQ(x1, x0); // no step: not even the slow sinking
        EXPECT_EQ(y1, y0);
        EXPECT_EQ(logo_fade_count, fade);
        EXPECT_EQ(cue_fusion1, 1); // no sound started
        EXPECT_EQ(Mix_Paused(channel), 1);
        EXPECT_GT(pause_card_pixels(), 300) << "Paused shows";

        input_handle_event(&back);
        due_frame();
        player_centre(&x1, &y1);
        EXPECT_EQ(pause_holds(), 0);
        EXPECT_NE(y1, y0); // stepped again
        EXPECT_EQ(logo_fade_count, fade + 1);
        EXPECT_EQ(cue_fusion1, 0);
        EXPECT_EQ(Mix_Paused(channel), 0);
    }
    Mix_HaltChannel(-1);
    Mix_FreeChunk(loop);
    Mix_CloseAudio();
    audio_opened = 0;
}

// The key: P, or a gamepad's start button, holds the world until pressed
// again; Escape plays on and opens the menu; in the menu the key does nothing.
TEST_F(PlayFrame, ThePauseKeyHoldsTheWorldUntilPressedAgain) {
    make_open_level();
    use_game_font();
    ASSERT_EQ(make_player(), 1);
    menu_open = 0;
    const struct {
        const char *name;
        int input; // index of the pause's input
    } keys[] = {{"P", input_key_index(SDLK_p)}, {"start button", INPUT_JOY_BUTTON_FIRST + 7}};
    for (const auto &key : keys) {
        SCOPED_TRACE(key.name);
        due_frame();
        input_released[key.input] += 1;
        due_frame(); // the key is taken as the frame ends
        float x0, y0, x1, y1;
        player_centre(&x0, &y0);
        for (int k = 0; k < 5; k++)
            due_frame();
        player_centre(&x1, &y1);
        EXPECT_EQ(pause_holds(), 1);
        EXPECT_EQ(y1, y0) << "nothing steps";
        EXPECT_GT(pause_card_pixels(), 300) << "Paused shows";
        input_released[key.input] += 1;
        due_frame();
        due_frame();
        player_centre(&x1, &y1);
        EXPECT_EQ(pause_holds(), 0);
        EXPECT_NE(y1, y0) << "stepping again";
    }

    // Escape from the pause: the world runs on under the menu.
    release_key(SDLK_p);
    due_frame();
    ASSERT_EQ(pause_holds(), 1);
    release_key(SDLK_ESCAPE);
    due_frame();
    due_frame();
    EXPECT_EQ(pause_holds(), 0);
    EXPECT_EQ(menu_open, 1);
    float x0, y0, x1, y1;
    player_centre(&x0, &y0);
    // In the menu the key does nothing, as before.
    release_key(SDLK_p);
    for (int k = 0; k < 3; k++)
        due_frame();
    player_centre(&x1, &y1);
    EXPECT_EQ(pause_holds(), 0);
    EXPECT_NE(y1, y0) << "the world runs behind the menu";
}

} // namespace
