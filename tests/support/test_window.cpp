#include "tests/support/test_window.h"

#include "engine/core/engine.h"

#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>

int test_window_open(int width, int height) {
    if (eng_initialised && screen_surface && screen_surface->w == width &&
        screen_surface->h == height)
        return 1;
    eng_shutdown();
    if (!eng_init(width, height, 0)) return 0;
    // Registered after the engine's exit handler, so it runs first: a test
    // program that ends with its window open shuts down instead of pausing.
    static int shutdown_registered;
    if (!shutdown_registered && atexit(eng_shutdown) == 0) shutdown_registered = 1;
    return 1;
}

void test_window_pixel(int x, int y, Uint8 rgba[4]) {
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

static const char *joined(const char *variable, const char *relative) {
    static char buffer[4096];
    const char *base = getenv(variable);
    snprintf(buffer, sizeof buffer, "%s/%s", base ? base : ".", relative);
    return buffer;
}

const char *test_source_path(const char *relative) { return joined("MOK_SOURCE_DIR", relative); }
const char *test_build_path(const char *relative) { return joined("MOK_BUILD_DIR", relative); }
