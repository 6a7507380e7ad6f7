/*
 * Holds the window surface and viewport size; screen_set_viewport keeps the size matched to
 * glViewport.
 */
#include "engine/core/screen.h"

#include <GL/gl.h>

SDL_Surface *screen_surface;
int viewport_width = 1024;
int viewport_height = 768;

void screen_set_viewport(int width, int height) {
    glViewport(0, 0, width, height);
    viewport_width = width;
    viewport_height = height;
}
