// The built-in two-colour mouse cursors, as 32 by 32 XPM text.
#pragma once

#include <SDL.h>

enum {
    CURSOR_IMAGE_COUNT = 10,
    CURSOR_IMAGE_LINES = 37, // header, 3 colours, 32 rows, hot spot "x,y"
};

typedef const char *const CursorImage[CURSOR_IMAGE_LINES];

extern CursorImage cursor_images[CURSOR_IMAGE_COUNT]; // images 1..10 at 0..9
extern const char *const *const blank_cursor;         // image 7: no pixel set

// Converts an image to an SDL cursor; null when SDL refuses it.
SDL_Cursor *eng_make_cursor(const char *const *image);
