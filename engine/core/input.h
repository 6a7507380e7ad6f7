// Keyboard, mouse, joystick, window focus and quit state, folded from SDL's
// events into three arrays that the game polls once per frame.
#pragma once

#include <SDL.h>

enum {
    INPUT_COUNT = 512,       // entries per array
    INPUT_QUIT = 0,          // index of the window's close request
    INPUT_NONE = -1,         // an input with no index of its own: ignored
    INPUT_EXTRA_FIRST = 323, // indices 323..495 are reached by no key or button:
    INPUT_EXTRA_LAST = 495,  // inputs other than keys take theirs from here
    // The inputs that are not keys. Each is held while its condition lasts
    // and counts a release when it ends.
    INPUT_NO_FOCUS = INPUT_EXTRA_FIRST, // the window has lost keyboard focus
    INPUT_ICONIFIED,                    // the window is iconified
    // A joystick's first stick, past its dead zone, and its first hat. Every
    // joystick feeds the same entries.
    INPUT_STICK_UP,
    INPUT_STICK_DOWN,
    INPUT_STICK_LEFT,
    INPUT_STICK_RIGHT,
    INPUT_HAT_UP,
    INPUT_HAT_DOWN,
    INPUT_HAT_LEFT,
    INPUT_HAT_RIGHT,
    INPUT_JOY_BUTTON_FIRST,       // joystick button b has index INPUT_JOY_BUTTON_FIRST + b
    INPUT_JOY_BUTTONS = 32,       // buttons past these are ignored
    INPUT_STICK_DEAD_ZONE = 8000, // of the axis range -32768..32767
};
// Keys take 16..322 and, moved up by 256, 496..511.
static_assert((int)SDLK_LAST == (int)INPUT_EXTRA_FIRST && 255 + 256 == INPUT_COUNT - 1,
              "the extra inputs lie between the key codes and the moved keys");
static_assert(INPUT_JOY_BUTTON_FIRST + INPUT_JOY_BUTTONS - 1 <= INPUT_EXTRA_LAST,
              "every joystick button has an index of its own");

extern int input_down[INPUT_COUNT];     // 1 while held
extern int input_released[INPUT_COUNT]; // releases not yet consumed by the game
extern float input_axis[INPUT_COUNT];   // 1: pointer x, 2: pointer y (window pixels)

// Input index of an SDL key code: the code itself, mirrored to 255 - code below
// 16; the arrows at 17..20 (their low 8 bits); codes 17..20 (Pause) and the
// international keys 240..255 at their code + 256. No two keys share an index.
// INPUT_NONE for a code outside SDL's key range.
int input_key_index(int sdl_key);
// Sets every entry of the three arrays to 0.
void input_clear(void);
// Consumes one pending release of the key; 1 if there was one, else 0.
int input_take_release(int sdl_key);
// Folds one event into the arrays. Always 0.
int input_handle_event(const SDL_Event *event);
// Starts SDL's joystick support and opens every joystick attached, so their
// events reach input_handle_event. The number opened; 0 without any.
int input_open_joysticks(void);
