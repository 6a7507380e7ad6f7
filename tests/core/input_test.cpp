/*
 * Checks the input tables that turn SDL events into per-index state: input_down holds whether an
 * input is held, input_released counts releases not yet taken, and input_axis holds axis values.
 * Keys reach their index through input_key_index, mouse buttons through their numbers, and the
 * quit request, window focus, joystick stick, hat and buttons through named indices, the joystick
 * and focus ones inside the extra range. The arrays are globals shared by every test, so the
 * fixture clears them before each one. Releases are taken one at a time with input_take_release,
 * which takes a key code, not an index.
 */
#include "engine/core/input.h"

#include "tests/support/sdl_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

class InputTest : public ::testing::Test {
  protected:
    // Without this, counts left by an earlier test would leak into the next one's expectations.
    void SetUp() override { input_clear(); }
};

// Codes below 16 land at 255 minus the code, so 0 goes to 255 and 15 to 240, keeping indices below
// 16 for the quit request and mouse buttons; 16 and up mostly keep their own number. Out-of-range
// codes give INPUT_NONE.
TEST(InputKeyIndex, MapsKeyCodesToIndices) {
    const struct {
        int key;
        int index;
    } cases[] = {
        {SDLK_RETURN, 242},
        {SDLK_BACKSPACE, 247},
        {SDLK_TAB, 246},
        {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},
        {SDLK_0, 48},
        {SDLK_9, 57},
        {SDLK_a, 97},
        {SDLK_z, 122},
        {SDLK_UP, 17},
        {SDLK_DOWN, 18},
        {SDLK_RIGHT, 19},
        {SDLK_LEFT, 20},
        {SDLK_PAGEUP, 280},
        {SDLK_PAGEDOWN, 281},
        {SDLK_KP0, 256},
        {SDLK_KP5, 261},
        {SDLK_KP_ENTER, 271},
        {SDLK_F1, 282},
        {SDLK_RSHIFT, 303},
        {SDLK_PAUSE, 275},
        {SDLK_WORLD_82, 498},
        {0, 255},
        {15, 240},
        {16, 16},
        {-1, INPUT_NONE},
        {SDLK_LAST, INPUT_NONE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(input_key_index(c.key), c.index) << "key " << c.key;
}

// Every key the game reads, at the index it has always been read at.
const struct {
    int key;
    int index;
} game_keys[] = {
    {SDLK_UP, 17},     {SDLK_DOWN, 18},  {SDLK_RIGHT, 19},   {SDLK_LEFT, 20},
    {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32}, {SDLK_RETURN, 242}, {SDLK_1, 49},
    {SDLK_2, 50},      {SDLK_3, 51},     {SDLK_4, 52},       {SDLK_9, 57},
};

TEST(InputKeyIndex, NoKeyActsAsAnotherKey) {
    // Which key lands on each index, over every key code SDL has.
    std::map<int, std::vector<int>> keys_at;
    // Walks every code SDL defines and records where each lands, so a collision anywhere is
    // caught, not only among the game's keys.
    for (int key = 0; key < SDLK_LAST; key++) {
        int index = input_key_index(key);
        ASSERT_GE(index, 16) << "key " << key << " lands on the quit request or a mouse button";
        ASSERT_LT(index, INPUT_COUNT) << "key " << key;
        // The extra range belongs to joystick and window inputs; a key there would fake one of
        // them.
        ASSERT_TRUE(index < INPUT_EXTRA_FIRST || index > INPUT_EXTRA_LAST) << "key " << key;
        keys_at[index].push_back(key);
    }
    for (const auto &k : game_keys) {
        EXPECT_EQ(input_key_index(k.key), k.index) << "key " << k.key;
        // The game's key must be the only one at its index. For example, Return holds 242, so
        // SDLK_WORLD_82 has to sit elsewhere, at 498.
        EXPECT_EQ(keys_at[k.index], std::vector<int>{k.key}) << "keys at index " << k.index;
    }
    // No two keys share any index at all.
    for (const auto &[index, keys] : keys_at)
        EXPECT_EQ(keys.size(), 1u) << "index " << index;
}

TEST_F(InputTest, KeyPressAndReleaseBetweenFrames) {
    SDL_Event down = key_event(SDL_KEYDOWN, SDLK_RETURN);
    SDL_Event up = key_event(SDL_KEYUP, SDLK_RETURN);
    // A key event returns 0 from the handler.
    EXPECT_EQ(input_handle_event(&down), 0);
    EXPECT_EQ(input_down[242], 1);
    EXPECT_EQ(input_released[242], 0);
    EXPECT_EQ(input_handle_event(&up), 0);
    EXPECT_EQ(input_down[242], 0);
    EXPECT_EQ(input_released[242], 1);
    // A second quick press and release before the game looks adds to the count.
    input_handle_event(&down);
    // Releases accumulate until taken, so two taps between frames count 2 rather than being merged
    // into 1.
    input_handle_event(&up);
    EXPECT_EQ(input_released[242], 2);
}

TEST_F(InputTest, TakingAReleaseConsumesOneAtATime) {
    SDL_Event up = key_event(SDL_KEYUP, SDLK_RETURN);
    input_handle_event(&up);
    input_handle_event(&up);
    // Taking a release for a key with no count returns 0 and changes nothing.
    EXPECT_EQ(input_take_release(SDLK_SPACE), 0); // another key's count is its own
    EXPECT_EQ(input_take_release(SDLK_RETURN), 1);
    // Each successful take removes exactly one release: 2 becomes 1, then 0, after which takes
    // return 0.
    EXPECT_EQ(input_released[242], 1);
    EXPECT_EQ(input_take_release(SDLK_RETURN), 1);
    EXPECT_EQ(input_take_release(SDLK_RETURN), 0);
    EXPECT_EQ(input_released[242], 0);
}

TEST_F(InputTest, HeldKeyStaysDownWithoutReleases) {
    SDL_Event down = key_event(SDL_KEYDOWN, SDLK_RIGHT);
    input_handle_event(&down);
    // A repeated key-down while held, as auto-repeat sends, leaves the key down once and adds no
    // release.
    input_handle_event(&down);
    EXPECT_EQ(input_down[19], 1);
    EXPECT_EQ(input_released[19], 0);
}

TEST_F(InputTest, KeysAboveTheByteKeepTheirOwnIndex) {
    // Keys whose low bits are those of Escape, Space, Return and a digit.
    const int keys[] = {SDLK_F2, SDLK_F7, SDLK_KP_MINUS, SDLK_LALT, SDLK_KP5};
    for (int key : keys) {
        SDL_Event down = key_event(SDL_KEYDOWN, key);
        SDL_Event up = key_event(SDL_KEYUP, key);
        input_handle_event(&down);
        // Indexing by the raw key code works here because these keys map to themselves, as KP5 at
        // 261 shows in the first test.
        EXPECT_EQ(input_down[key], 1) << "key " << key;
        input_handle_event(&up);
        EXPECT_EQ(input_released[key], 1) << "key " << key;
    }
    // Had only the low byte of each code been kept, these keys would have landed on the game's
    // slots; those must stay untouched.
    for (const auto &k : game_keys) {
        EXPECT_EQ(input_down[k.index], 0) << "index " << k.index;
        EXPECT_EQ(input_released[k.index], 0) << "index " << k.index;
    }
}

TEST_F(InputTest, MouseButtonsUseTheirNumbers) {
    const struct {
        int button;
        int index;
    } cases[] = {{SDL_BUTTON_LEFT, 1},    {SDL_BUTTON_MIDDLE, 2},    {SDL_BUTTON_RIGHT, 3},
                 {SDL_BUTTON_WHEELUP, 4}, {SDL_BUTTON_WHEELDOWN, 5}, {17, 1}};
    for (const auto &c : cases) {
        // Cleared per case because button 17 and the left button share index 1.
        input_clear();
        SDL_Event down = button_event(SDL_MOUSEBUTTONDOWN, c.button);
        input_handle_event(&down);
        EXPECT_EQ(input_down[c.index], 1) << "button " << c.button;
        SDL_Event up = button_event(SDL_MOUSEBUTTONUP, c.button);
        input_handle_event(&up);
        EXPECT_EQ(input_down[c.index], 0) << "button " << c.button;
        EXPECT_EQ(input_released[c.index], 1) << "button " << c.button;
    }
}

TEST_F(InputTest, AButtonFoldingOntoTheQuitRequestIsIgnored) {
    // Button 16 folds onto the quit request's index, and must not fake a quit.
    SDL_Event down = button_event(SDL_MOUSEBUTTONDOWN, 16);
    SDL_Event up = button_event(SDL_MOUSEBUTTONUP, 16);
    input_handle_event(&down);
    input_handle_event(&up);
    EXPECT_EQ(input_down[INPUT_QUIT], 0);
    EXPECT_EQ(input_released[INPUT_QUIT], 0);
}

TEST_F(InputTest, WheelNotchCountsOneRelease) {
    SDL_Event down = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP);
    SDL_Event up = button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_WHEELUP);
    input_handle_event(&down);
    input_handle_event(&up);
    // A wheel notch arrives as a down and an up, giving one release and nothing left held.
    EXPECT_EQ(input_released[4], 1);
    EXPECT_EQ(input_down[4], 0);
}

TEST_F(InputTest, QuitRequestCountsAndStaysDown) {
    SDL_Event quit = plain_event(SDL_QUIT);
    input_handle_event(&quit);
    EXPECT_EQ(input_released[INPUT_QUIT], 1);
    // The quit request stays held once seen, and each further request adds another release.
    EXPECT_EQ(input_down[INPUT_QUIT], 1);
    input_handle_event(&quit);
    EXPECT_EQ(input_released[INPUT_QUIT], 2);
    EXPECT_EQ(input_down[INPUT_QUIT], 1);
}

TEST_F(InputTest, OtherEventsChangeNothing) {
    const Uint8 types[] = {SDL_MOUSEMOTION, SDL_ACTIVEEVENT, SDL_VIDEORESIZE, SDL_VIDEOEXPOSE,
                           SDL_USEREVENT};
    for (Uint8 type : types) {
        SDL_Event event = plain_event(type);
        // Giving the motion a position checks that it still sets nothing during this pass.
        event.motion.x = 100; // a motion's position is read only at the next pass
        EXPECT_EQ(input_handle_event(&event), 0);
    }
    // The pointer leaving the window, a stick's other axes, a second hat and
    // a stick inside its dead zone are not inputs of the game.
    SDL_Event mouse_focus = plain_event(SDL_ACTIVEEVENT);
    mouse_focus.active.state = SDL_APPMOUSEFOCUS;
    input_handle_event(&mouse_focus);
    SDL_Event trigger = joy_axis(2, -32768), hat = joy_hat(1, SDL_HAT_UP),
              resting = joy_axis(0, INPUT_STICK_DEAD_ZONE);
    input_handle_event(&trigger);
    input_handle_event(&hat);
    input_handle_event(&resting);
    for (int i = 0; i < INPUT_COUNT; i++) {
        ASSERT_EQ(input_down[i], 0) << i;
        ASSERT_EQ(input_released[i], 0) << i;
        ASSERT_EQ(input_axis[i], 0.0f) << i;
    }
}

// Focus and iconify: held while they last, one release when they end.
TEST_F(InputTest, WindowFocusAndIconifyAreHeldWhileTheyLast) {
    const struct {
        int state, gain;
        int no_focus, iconified;                   // held after the event
        int no_focus_released, iconified_released; // releases counted so far
    } steps[] = {
        {SDL_APPINPUTFOCUS, 0, 1, 0, 0, 0},
        {SDL_APPINPUTFOCUS, 0, 1, 0, 0, 0}, // told twice, still one loss
        {SDL_APPACTIVE, 0, 1, 1, 0, 0},
        {SDL_APPINPUTFOCUS | SDL_APPACTIVE, 1, 0, 0, 1, 1},
        {SDL_APPINPUTFOCUS, 1, 0, 0, 1, 1}, // regained while held by no one
    };
    for (const auto &s : steps) {
        SDL_Event event = plain_event(SDL_ACTIVEEVENT);
        event.active.state = (Uint8)s.state;
        event.active.gain = (Uint8)s.gain;
        input_handle_event(&event);
        EXPECT_EQ(input_down[INPUT_NO_FOCUS], s.no_focus);
        EXPECT_EQ(input_down[INPUT_ICONIFIED], s.iconified);
        EXPECT_EQ(input_released[INPUT_NO_FOCUS], s.no_focus_released);
        EXPECT_EQ(input_released[INPUT_ICONIFIED], s.iconified_released);
    }
}

// A joystick's stick and hat hold the four directions; its buttons have an
// index each. Every step is one event; held lists what is down after it.
TEST_F(InputTest, JoystickStickHatAndButtons) {
    // Joystick buttons take INPUT_JOY_BUTTONS consecutive indices from INPUT_JOY_BUTTON_FIRST, so
    // this is the highest one.
    const int last_button = INPUT_JOY_BUTTON_FIRST + INPUT_JOY_BUTTONS - 1;
    const struct {
        const char *name;
        SDL_Event event;
        std::vector<int> held;
        int released_index, released; // one entry's release count after it
    } steps[] = {
        {"stick left", joy_axis(0, -INPUT_STICK_DEAD_ZONE - 1), {INPUT_STICK_LEFT}, 0, 0},
        {"stick right", joy_axis(0, 32767), {INPUT_STICK_RIGHT}, INPUT_STICK_LEFT, 1},
        {"stick up", joy_axis(1, -20000), {INPUT_STICK_RIGHT, INPUT_STICK_UP}, 0, 0},
        {"stick down",
         joy_axis(1, 20000),
         {INPUT_STICK_RIGHT, INPUT_STICK_DOWN},
         INPUT_STICK_UP,
         1},
        {"x centred", joy_axis(0, 100), {INPUT_STICK_DOWN}, INPUT_STICK_RIGHT, 1},
        {"y centred", joy_axis(1, -100), {}, INPUT_STICK_DOWN, 1},
        {"hat up-right", joy_hat(0, SDL_HAT_RIGHTUP), {INPUT_HAT_UP, INPUT_HAT_RIGHT}, 0, 0},
        {"hat down-left",
         joy_hat(0, SDL_HAT_LEFTDOWN),
         {INPUT_HAT_DOWN, INPUT_HAT_LEFT},
         INPUT_HAT_UP,
         1},
        {"hat centred", joy_hat(0, SDL_HAT_CENTERED), {}, INPUT_HAT_LEFT, 1},
        {"button 0 down", joy_button(SDL_JOYBUTTONDOWN, 0), {INPUT_JOY_BUTTON_FIRST}, 0, 0},
        {"button 0 up", joy_button(SDL_JOYBUTTONUP, 0), {}, INPUT_JOY_BUTTON_FIRST, 1},
        {"last button", joy_button(SDL_JOYBUTTONDOWN, INPUT_JOY_BUTTONS - 1), {last_button}, 0, 0},
        {"past the last",
         joy_button(SDL_JOYBUTTONDOWN, INPUT_JOY_BUTTONS),
         {last_button},
         last_button + 1,
         0},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        input_handle_event(&s.event);
        for (int i = INPUT_EXTRA_FIRST; i <= INPUT_EXTRA_LAST; i++) {
            // Every extra index is checked each step: anything held but not listed fails, catching
            // a direction that was never let go.
            int expected = std::find(s.held.begin(), s.held.end(), i) != s.held.end();
            EXPECT_EQ(input_down[i], expected) << i;
        }
        // Index 0 lies outside the extra range, so a step uses it to mean no release to check.
        if (s.released_index) {
            // Moving the stick from left to right releases left once; the x and y axes hold and
            // release independently.
            EXPECT_EQ(input_released[s.released_index], s.released);
        }
    }
    // Nothing below the extra inputs moved: no key or button acts for the joystick.
    for (int i = 0; i < INPUT_EXTRA_FIRST; i++) {
        ASSERT_EQ(input_down[i], 0) << i;
        ASSERT_EQ(input_released[i], 0) << i;
    }
}

TEST_F(InputTest, ClearZeroesAllThreeArrays) {
    input_down[511] = 1;
    input_released[300] = 4;
    // The axis array is also wiped by input_clear, not only the two key arrays.
    input_axis[1] = 12.5f;
    input_clear();
    EXPECT_EQ(input_down[511], 0);
    EXPECT_EQ(input_released[300], 0);
    EXPECT_EQ(input_axis[1], 0.0f);
}

} // namespace
