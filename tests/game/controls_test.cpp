// The game's controls: WASD, a joystick's stick and hat steer beside the
// arrows and its first button works the menu, all as SDL's events reach the
// input handler and the play frame reads them.
#include "game/controls.h"

#include "game/menu.h"
#include "tests/game/play_fixture.h"
#include "tests/support/sdl_events.h"

#include <gtest/gtest.h>

namespace {

struct SteerCase {
    const char *name;
    SDL_Event press, let_go;
    // The sign of the way expected: w gives dy 1 and s gives -1, while the stick's axis 1 at
    // -30000 also gives dy 1, so that axis is upside down against the world.
    int dx, dy; // the way the player must move
};

TEST_F(PlayFrame, WasdStickAndHatSteerLikeTheArrows) {
    const SteerCase cases[] = {
        {"arrow right", key_event(SDL_KEYDOWN, SDLK_RIGHT), key_event(SDL_KEYUP, SDLK_RIGHT), 1, 0},
        {"d", key_event(SDL_KEYDOWN, SDLK_d), key_event(SDL_KEYUP, SDLK_d), 1, 0},
        {"a", key_event(SDL_KEYDOWN, SDLK_a), key_event(SDL_KEYUP, SDLK_a), -1, 0},
        {"w", key_event(SDL_KEYDOWN, SDLK_w), key_event(SDL_KEYUP, SDLK_w), 0, 1},
        {"s", key_event(SDL_KEYDOWN, SDLK_s), key_event(SDL_KEYUP, SDLK_s), 0, -1},
        {"stick right", joy_axis(0, 30000), joy_axis(0, 0), 1, 0},
        {"stick left", joy_axis(0, -30000), joy_axis(0, 0), -1, 0},
        {"stick up", joy_axis(1, -30000), joy_axis(1, 0), 0, 1},
        {"hat right", joy_hat(0, SDL_HAT_RIGHT), joy_hat(0, SDL_HAT_CENTERED), 1, 0},
        {"hat up", joy_hat(0, SDL_HAT_UP), joy_hat(0, SDL_HAT_CENTERED), 0, 1},
    };
    make_open_level();
    // Closed so that the steering reaches the play and not the menu.
    menu_open = 0;
    for (const SteerCase &c : cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table(); // a new cell at rest for every case
        ASSERT_GE(make_player(), 1);
        float x0, y0, x1, y1;
        player_centre(&x0, &y0);
        input_handle_event(&c.press);
        // Three frames with the input held, which is enough to carry the cell past the 0.002
        // checked below.
        for (int k = 0; k < 3; k++)
            due_frame();
        player_centre(&x1, &y1);
        // Held, the cell is pushed well past its slow sinking.
        if (c.dx) {
            // Multiplying by the expected sign turns both directions into one "more than 0.002
            // that way" check.
            EXPECT_GT((x1 - x0) * c.dx, 0.002f);
        } else {
            EXPECT_GT((y1 - y0) * c.dy, 0.002f);
        }
        input_handle_event(&c.let_go);
        // After the release no direction may stay held; this walks every control from CONTROL_UP
        // to CONTROL_RIGHT.
        for (int control = CONTROL_UP; control <= CONTROL_RIGHT; control++)
            EXPECT_EQ(controls_held(control), 0) << control;
    }
}

TEST_F(PlayFrame, JoystickFirstButtonOpensAndClosesTheMenu) {
    // The fixture starts with the menu open, so the first press closes it and the second opens it
    // again.
    EXPECT_EQ(menu_open, 1);
    const SDL_Event down = joy_button(SDL_JOYBUTTONDOWN, 0), up = joy_button(SDL_JOYBUTTONUP, 0);
    const SDL_Event other_down = joy_button(SDL_JOYBUTTONDOWN, 3),
                    other_up = joy_button(SDL_JOYBUTTONUP, 3);
    for (int expected : {0, 1}) {
        // Button 3 is pressed and let go first each time, and it must not toggle the menu.
        input_handle_event(&other_down);
        input_handle_event(&other_up);
        input_handle_event(&down);
        input_handle_event(&up);
        due_frame();
        EXPECT_EQ(menu_open, expected);
    }
}

TEST(Controls, AnyKeyTakesKeysAndTheJoystickButNotTheMouseOrFocus) {
    const struct {
        int index;
        int counts; // 1: a key or the joystick
    } cases[] = {
        {input_key_index(SDLK_a), 1},
        {input_key_index(SDLK_RETURN), 1},
        {input_key_index(SDLK_F1), 1},
        {input_key_index(SDLK_PAUSE), 1},
        {INPUT_STICK_LEFT, 1},
        {INPUT_HAT_DOWN, 1},
        {INPUT_JOY_BUTTON_FIRST + 5, 1},
        {1, 0}, // left mouse button
        {INPUT_QUIT, 0},
        {INPUT_NO_FOCUS, 0},
        {INPUT_ICONIFIED, 0},
    };
    for (const auto &c : cases) {
        input_clear();
        // The 2 is a marker: a counted input is taken back to 0, and one that is not counted must
        // keep its 2.
        input_released[c.index] = 2;
        EXPECT_EQ(controls_take_any(), c.counts) << c.index;
        EXPECT_EQ(input_released[c.index], c.counts ? 0 : 2) << c.index;
    }
}

TEST(Controls, EachControlTakesOneReleaseOfAnyOfItsInputs) {
    input_clear();
    // The minus key and the keypad minus both count as volume down; each take uses up one release,
    // so the third take finds none.
    input_released[input_key_index(SDLK_MINUS)] = 1;
    input_released[input_key_index(SDLK_KP_MINUS)] = 1;
    EXPECT_EQ(controls_take(CONTROL_VOLUME_UP), 0);
    EXPECT_EQ(controls_take(CONTROL_VOLUME_DOWN), 1);
    EXPECT_EQ(controls_take(CONTROL_VOLUME_DOWN), 1);
    EXPECT_EQ(controls_take(CONTROL_VOLUME_DOWN), 0);
    // Out-of-range controls, CONTROL_COUNT and -1, give 0.
    EXPECT_EQ(controls_take(CONTROL_COUNT), 0);
    EXPECT_EQ(controls_held(-1), 0);
}

} // namespace
