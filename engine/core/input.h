// Keyboard, mouse and quit state, folded from SDL's events into three arrays
// that the game polls once per frame.
#pragma once

#include <SDL.h>

enum {
    INPUT_COUNT = 512, // entries per array; events reach only 0..255
    INPUT_QUIT = 0,    // index of the window's close request
};

extern int input_down[INPUT_COUNT];     // 1 while held
extern int input_released[INPUT_COUNT]; // releases not yet consumed by the game
extern float input_axis[INPUT_COUNT];   // 1: pointer x, 2: pointer y (window pixels)

// Input index of an SDL key code: its low 8 bits, mirrored to 255 - k below 16.
int input_key_index(int sdl_key);
// Sets every entry of the three arrays to 0.
void input_clear(void);
// Consumes one pending release of the key; 1 if there was one, else 0.
int input_take_release(int sdl_key);
// Folds one event into the arrays. Always 0.
int input_handle_event(const SDL_Event *event);
