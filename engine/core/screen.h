// The window surface and the OpenGL viewport: set by engine start-up and
// render-to-texture, read by cameras and the GL report.
#pragma once

#include <SDL.h>

extern SDL_Surface *screen_surface; // the window surface (window size); null while closed
extern int viewport_width;          // current GL viewport in pixels (1024 until eng_init)
extern int viewport_height;         // (768 until eng_init)

// Points the GL viewport at the framebuffer's lower-left width x height
// corner and records the size.
void screen_set_viewport(int width, int height);
