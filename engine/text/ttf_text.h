// TrueType text rendered into the RAM surface of a texture (the text canvas).
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

extern TTF_Font *ttf_font;  // the one open font, or null
extern int ttf_init_failed; // TTF_Init failed once; it is not tried again
extern SDL_Color ttf_fg;    // text colour of the last render
extern SDL_Color ttf_bg;    // background of the shaded mode

// Opens the font at path in size points as the current font. 1, or 0 (and
// no current font).
int ttf_open(const char *path, int size);
// The same from a reader, which the font owns and closes (null: no font).
int ttf_open_rw(SDL_RWops *reader, int size);
// Writes Latin-1 text into the canvas with its top-left at (x, y); mode & 3
// == 2 is shaded, anything else solid. 1, or 0 without a font or canvas.
// Canvas -1 renders into a new 256 x 256 canvas and returns its handle.
int ttf_render(int canvas, int x, int y, const char *text, float r, float g, float b, int mode);
// Every byte of the canvas's RAM surface to 0; bad handles are ignored.
void tex_clear(int canvas);
