#include "engine/core/input.h"

#include <string.h>

int input_down[INPUT_COUNT];
int input_released[INPUT_COUNT];
float input_axis[INPUT_COUNT];

int input_key_index(int sdl_key) {
    int k = sdl_key & 0xFF;
    // Indices below 16 belong to the quit request and the mouse buttons.
    return k < 16 ? 255 - k : k;
}

int input_take_release(int sdl_key) {
    int index = input_key_index(sdl_key);
    if (input_released[index] <= 0) return 0;
    input_released[index] -= 1;
    return 1;
}

void input_clear(void) {
    memset(input_down, 0, sizeof input_down);
    memset(input_released, 0, sizeof input_released);
    memset(input_axis, 0, sizeof input_axis);
}

static void input_press(int index) {
    input_down[index] = 1;
}

static void input_release(int index) {
    input_released[index] += 1;
    input_down[index] = 0;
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
        input_press(event->button.button & 15);
        break;
    case SDL_MOUSEBUTTONUP:
        input_release(event->button.button & 15);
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
