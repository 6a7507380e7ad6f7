#include "engine/core/input.h"

#include <string.h>

int input_down[INPUT_COUNT];
int input_released[INPUT_COUNT];
float input_axis[INPUT_COUNT];

int input_key_index(int sdl_key) {
    if (sdl_key < 0 || sdl_key >= SDLK_LAST) return INPUT_NONE;
    // The arrows keep the low indices the game has always read them at.
    if (sdl_key >= SDLK_UP && sdl_key <= SDLK_LEFT) return sdl_key & 0xFF;
    // Indices below 16 belong to the quit request and the mouse buttons, so
    // the keys with codes below 16 are mirrored to the top of the byte.
    if (sdl_key < 16) return 255 - sdl_key;
    // A key whose code is an arrow's index (Pause) or a mirrored key's index
    // (the international keys 240..255) moves up by 256, so it never acts as
    // that key. Every other key, keypad, function and modifier keys included,
    // has its code as its index.
    int arrow_index = sdl_key >= (SDLK_UP & 0xFF) && sdl_key <= (SDLK_LEFT & 0xFF);
    if (arrow_index || (sdl_key >= 240 && sdl_key < 256)) return sdl_key + 256;
    return sdl_key;
}

int input_take_release(int sdl_key) {
    int index = input_key_index(sdl_key);
    if (index == INPUT_NONE || input_released[index] <= 0) return 0;
    input_released[index] -= 1;
    return 1;
}

void input_clear(void) {
    memset(input_down, 0, sizeof input_down);
    memset(input_released, 0, sizeof input_released);
    memset(input_axis, 0, sizeof input_axis);
}

// A button's low four bits; a button number that folds onto the quit
// request's index has none.
static int input_button_index(int button) {
    int index = button & 15;
    return index == INPUT_QUIT ? INPUT_NONE : index;
}

static void input_press(int index) {
    if (index == INPUT_NONE) return;
    input_down[index] = 1;
}

static void input_release(int index) {
    if (index == INPUT_NONE) return;
    input_released[index] += 1;
    input_down[index] = 0;
}

// A condition that holds or not, such as a stick pushed one way: its entry is
// pressed when it starts and counts one release when it ends.
static void input_set_held(int index, int held) {
    if (held)
        input_press(index);
    else if (input_down[index])
        input_release(index);
}

static void input_stick_axis(int axis, int value) {
    if (axis == 0) {
        input_set_held(INPUT_STICK_LEFT, value < -INPUT_STICK_DEAD_ZONE);
        input_set_held(INPUT_STICK_RIGHT, value > INPUT_STICK_DEAD_ZONE);
    } else if (axis == 1) {
        // SDL counts the vertical axis downwards.
        input_set_held(INPUT_STICK_UP, value < -INPUT_STICK_DEAD_ZONE);
        input_set_held(INPUT_STICK_DOWN, value > INPUT_STICK_DEAD_ZONE);
    }
}

static void input_hat(int hat, int value) {
    if (hat != 0) return;
    input_set_held(INPUT_HAT_UP, (value & SDL_HAT_UP) != 0);
    input_set_held(INPUT_HAT_DOWN, (value & SDL_HAT_DOWN) != 0);
    input_set_held(INPUT_HAT_LEFT, (value & SDL_HAT_LEFT) != 0);
    input_set_held(INPUT_HAT_RIGHT, (value & SDL_HAT_RIGHT) != 0);
}

static void input_joy_button(int button, int held) {
    if (button < INPUT_JOY_BUTTONS) input_set_held(INPUT_JOY_BUTTON_FIRST + button, held);
}

static void input_active(const SDL_ActiveEvent *active) {
    if (active->state & SDL_APPINPUTFOCUS) input_set_held(INPUT_NO_FOCUS, !active->gain);
    if (active->state & SDL_APPACTIVE) input_set_held(INPUT_ICONIFIED, !active->gain);
}

int input_handle_event(const SDL_Event *event) {
    if (!event) return 0;
    switch (event->type) {
    case SDL_KEYDOWN:
        input_press(input_key_index(event->key.keysym.sym));
        break;
    case SDL_KEYUP:
        input_release(input_key_index(event->key.keysym.sym));
        break;
    case SDL_MOUSEBUTTONDOWN:
        input_press(input_button_index(event->button.button));
        break;
    case SDL_MOUSEBUTTONUP:
        input_release(input_button_index(event->button.button));
        break;
    case SDL_JOYAXISMOTION:
        input_stick_axis(event->jaxis.axis, event->jaxis.value);
        break;
    case SDL_JOYHATMOTION:
        input_hat(event->jhat.hat, event->jhat.value);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        input_joy_button(event->jbutton.button, event->type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_ACTIVEEVENT:
        input_active(&event->active);
        break;
    case SDL_QUIT:
        // The close request counts like a release and then stays held.
        input_released[INPUT_QUIT] += 1;
        input_down[INPUT_QUIT] = 1;
        break;
    default:
        break;
    }
    return 0;
}

int input_open_joysticks(void) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) return 0;
    // SDL keeps each joystick open until it quits.
    int opened = 0;
    for (int k = 0; k < SDL_NumJoysticks(); k++)
        opened += SDL_JoystickOpen(k) != nullptr;
    SDL_JoystickEventState(SDL_ENABLE);
    return opened;
}
