// The built-in two-colour mouse cursors, as 32 by 32 XPM text.
#pragma once

#include <SDL.h>

enum {
    CURSOR_IMAGE_COUNT = 10,
    CURSOR_IMAGE_LINES = 37, // header, 3 colours, 32 rows, hot spot "x,y"
    CURSOR_BITS_BYTES = 128, // 32 rows of 4 bytes, leftmost pixel in the high bit
};

typedef const char *const CursorImage[CURSOR_IMAGE_LINES];

extern CursorImage cursor_images[CURSOR_IMAGE_COUNT]; // images 1..10 at 0..9
extern const char *const *const blank_cursor;         // image 7: no pixel set

// Fills SDL's cursor data and mask bits and the hot spot from an image; 0 for
// a null image (outputs untouched).
int eng_cursor_encode(const char *const *image, Uint8 data[CURSOR_BITS_BYTES],
                      Uint8 mask[CURSOR_BITS_BYTES], int *hot_x, int *hot_y);
// Converts an image to an SDL cursor; null when SDL refuses it.
SDL_Cursor *eng_make_cursor(const char *const *image);
