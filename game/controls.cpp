#include "game/controls.h"

#include "engine/core/input.h"

// One input of a control: a key by its SDL code, or another input by its index.
typedef struct ControlInput {
    int control;
    int sdl_key; // 0: not a key
    int input;   // used when sdl_key is 0
} ControlInput;

// The arrows steer as they always have; WASD, the stick and the hat steer beside
// them; the joystick's first button is the menu's.
static const ControlInput control_inputs[] = {
    {CONTROL_UP, SDLK_UP, 0},
    {CONTROL_UP, SDLK_w, 0},
    {CONTROL_UP, 0, INPUT_STICK_UP},
    {CONTROL_UP, 0, INPUT_HAT_UP},
    {CONTROL_DOWN, SDLK_DOWN, 0},
    {CONTROL_DOWN, SDLK_s, 0},
    {CONTROL_DOWN, 0, INPUT_STICK_DOWN},
    {CONTROL_DOWN, 0, INPUT_HAT_DOWN},
    {CONTROL_LEFT, SDLK_LEFT, 0},
    {CONTROL_LEFT, SDLK_a, 0},
    {CONTROL_LEFT, 0, INPUT_STICK_LEFT},
    {CONTROL_LEFT, 0, INPUT_HAT_LEFT},
    {CONTROL_RIGHT, SDLK_RIGHT, 0},
    {CONTROL_RIGHT, SDLK_d, 0},
    {CONTROL_RIGHT, 0, INPUT_STICK_RIGHT},
    {CONTROL_RIGHT, 0, INPUT_HAT_RIGHT},
    {CONTROL_MENU, SDLK_ESCAPE, 0},
    {CONTROL_MENU, 0, INPUT_JOY_BUTTON_FIRST},
    {CONTROL_HELP, SDLK_F1, 0},
    {CONTROL_OVERLAYS, SDLK_h, 0},
    {CONTROL_MUTE, SDLK_m, 0},
    {CONTROL_VOLUME_DOWN, SDLK_MINUS, 0},
    {CONTROL_VOLUME_DOWN, SDLK_KP_MINUS, 0},
    {CONTROL_VOLUME_UP, SDLK_EQUALS, 0}, // the key that carries the plus sign
    {CONTROL_VOLUME_UP, SDLK_PLUS, 0},
    {CONTROL_VOLUME_UP, SDLK_KP_PLUS, 0},
    {CONTROL_PAUSE, SDLK_p, 0},
    // The start button: eighth on most gamepads, tenth on some others.
    {CONTROL_PAUSE, 0, INPUT_JOY_BUTTON_FIRST + 7},
    {CONTROL_PAUSE, 0, INPUT_JOY_BUTTON_FIRST + 9},
    {CONTROL_ZOOM, SDLK_z, 0},
};

// Index ranges that "any key" covers: the keys, the joystick's stick, hat and
// buttons, and the keys moved up past the other inputs. Mouse buttons, focus
// and quit are not keys.
static const int control_any_ranges[][2] = {
    {16, INPUT_EXTRA_FIRST},
    {INPUT_STICK_UP, INPUT_JOY_BUTTON_FIRST + INPUT_JOY_BUTTONS},
    {INPUT_EXTRA_LAST + 1, INPUT_COUNT},
};

static int control_index(const ControlInput *in) {
    return in->sdl_key ? input_key_index(in->sdl_key) : in->input;
}

// The index of an input of the control whose entry in the input array is
// above 0 (held, or with a release pending); INPUT_NONE when there is none.
static int control_active_index(int control, const int *inputs) {
    for (const ControlInput &in : control_inputs) {
        int index = control_index(&in);
        if (in.control == control && index != INPUT_NONE && inputs[index] > 0) return index;
    }
    return INPUT_NONE;
}

int controls_held(int control) {
    return control_active_index(control, input_down) != INPUT_NONE;
}

int controls_take(int control) {
    int index = control_active_index(control, input_released);
    if (index == INPUT_NONE) return 0;
    input_released[index] -= 1;
    return 1;
}

int controls_pending(int control) {
    return control_active_index(control, input_released) != INPUT_NONE;
}

// Consumes every pending release of the keys and the joystick; 1 if one of
// them was of an input not in held (null: none held). Releases take their
// inputs out of held.
static int control_take_releases(ControlsHeld *held) {
    int any = 0;
    for (const auto &range : control_any_ranges)
        for (int index = range[0]; index < range[1]; index++) {
            if (input_released[index] <= 0) continue;
            input_released[index] = 0;
            if (held && held->down[index])
                held->down[index] = 0;
            else
                any = 1;
        }
    return any;
}

int controls_take_any(void) {
    return control_take_releases(nullptr);
}

void controls_note_held(ControlsHeld *held) {
    for (int index = 0; index < INPUT_COUNT; index++)
        held->down[index] = input_down[index] != 0;
}

int controls_take_any_since(ControlsHeld *held) {
    return control_take_releases(held);
}
