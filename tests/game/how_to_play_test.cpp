// The how-to-play card: up by itself on a first start when play first shows
// (the loading logo faded, the menu closed), the world waiting under it; any
// key puts it away and is kept as seen; F1 brings it back.
#include "game/how_to_play.h"

#include "game/menu.h"
#include "tests/game/play_fixture.h"
#include "tests/support/sdl_events.h"

#include <gtest/gtest.h>

namespace {

void press(const SDL_Event &down, const SDL_Event &up) {
    input_handle_event(&down);
    input_handle_event(&up);
}

// The share of the middle of the window that shows the card's opaque fill
// (its text covers a little of it).
double card_share(void) {
    int n = 0, all = 0;
    glReadBuffer(GL_BACK);
    for (int y = 150; y < 330; y += 6)
        for (int x = 80; x < 560; x += 6) {
            Uint8 rgba[4];
            test_window_pixel(x, y, rgba);
            n += rgba[0] < 16 && rgba[1] > 8 && rgba[1] < 28 && rgba[2] > 25 && rgba[2] < 45;
            all += 1;
        }
    return (double)n / all;
}

class HowToPlay : public PlayFrame {
  protected:
    void SetUp() override {
        PlayFrame::SetUp();
        make_open_level();
        ASSERT_EQ(make_player(), 1);
    }
    // Frames until the loading logo has faded and a few more, the menu open
    // as play starts and no card over it, then Escape closes the menu.
    void play_to_the_world(void) {
        ASSERT_EQ(menu_open, 1);
        for (int k = 0; k < PLAY_LOGO_FADE_FRAMES + 5; k++) {
            due_frame();
            ASSERT_EQ(how_to_play_shown, 0) << k;
        }
        press(key_event(SDL_KEYDOWN, SDLK_ESCAPE), key_event(SDL_KEYUP, SDLK_ESCAPE));
        due_frame();
        ASSERT_EQ(menu_open, 0);
    }
};

TEST_F(HowToPlay, FirstStartShowsTheCardOverAWaitingWorldUntilAnyKey) {
    use_game_font();
    how_to_play_start();
    play_to_the_world();
    due_frame();
    EXPECT_EQ(how_to_play_shown, 1);
    EXPECT_GT(card_share(), 0.7);
    float x0, y0, x1, y1;
    player_centre(&x0, &y0);
    for (int k = 0; k < 3; k++)
        due_frame();
    player_centre(&x1, &y1);
    EXPECT_EQ(y1, y0); // the world waits

    // Escape puts the card away and does nothing else.
    press(key_event(SDL_KEYDOWN, SDLK_ESCAPE), key_event(SDL_KEYUP, SDLK_ESCAPE));
    due_frame();
    EXPECT_EQ(how_to_play_shown, 0);
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(card_share(), 0.0);
    EXPECT_EQ(how_to_play_seen, 1);
    EXPECT_EQ(read_file("mok.ini"), "&videomode=1&videoresolution=1&howtoplayseen=1&");
    player_centre(&x0, &y0);
    due_frame();
    player_centre(&x1, &y1);
    EXPECT_NE(y1, y0); // stepping again

    // F1 brings it back; a joystick button puts it away; seen stays kept.
    press(key_event(SDL_KEYDOWN, SDLK_F1), key_event(SDL_KEYUP, SDLK_F1));
    due_frame();
    EXPECT_EQ(how_to_play_shown, 1);
    SDL_Event down = {}, up = {};
    down.type = SDL_JOYBUTTONDOWN;
    up.type = SDL_JOYBUTTONUP;
    down.jbutton.button = up.jbutton.button = 2;
    press(down, up);
    due_frame();
    EXPECT_EQ(how_to_play_shown, 0);
    EXPECT_EQ(read_file("mok.ini"), "&videomode=1&videoresolution=1&howtoplayseen=1&");
}

TEST_F(HowToPlay, ALaterStartDoesNotShowIt) {
    use_game_font();
    write_file("mok.ini", "&videomode=1&videoresolution=1&howtoplayseen=1&");
    int width, height, flags;
    ASSERT_EQ(settings_load(&width, &height, &flags), 1);
    how_to_play_start();
    play_to_the_world();
    due_frame();
    EXPECT_EQ(how_to_play_shown, 0);
}

TEST_F(HowToPlay, WithoutTheFontTheWorldDoesNotWaitBehindAnEmptyCard) {
    how_to_play_start();
    play_to_the_world();
    due_frame();
    EXPECT_EQ(how_to_play_shown, 0);
    release_key(SDLK_F1);
    due_frame();
    EXPECT_EQ(how_to_play_shown, 0);
}

TEST_F(HowToPlay, SafeModeShowsItAndLeavesTheFileAsItWas) {
    use_game_font();
    safe_mode = 1;
    write_file("mok.ini", "&videomode=2&videoresolution=3&");
    int width, height, flags;
    EXPECT_EQ(settings_load(&width, &height, &flags), 0); // not read in safe mode
    how_to_play_start();
    play_to_the_world();
    due_frame();
    EXPECT_EQ(how_to_play_shown, 1);
    release_key(SDLK_SPACE);
    due_frame();
    EXPECT_EQ(how_to_play_shown, 0);
    EXPECT_EQ(read_file("mok.ini"), "&videomode=2&videoresolution=3&");
}

} // namespace
