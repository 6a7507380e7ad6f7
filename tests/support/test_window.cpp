#include "tests/support/test_window.h"

#include "engine/core/engine.h"
#include "engine/core/screen.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

// Mesa unloads its driver when the last context goes, and SDL its EGL
// libraries when it quits, before LeakSanitizer looks; their own small leaks
// then show as unknown modules that no suppression can name. Keeping them
// loaded lets tests/lsan.supp match them.
static void test_keep_gl_driver_loaded(void) {
    static const char *const drivers[] = {"dri/swrast_dri.so", "dri/kms_swrast_dri.so",
                                          "libEGL.so.1", "libEGL_mesa.so.0"};
    for (const char *driver : drivers) {
        char path[256];
        snprintf(path, sizeof path, "/usr/lib/x86_64-linux-gnu/%s", driver);
        dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
}

int test_window_open(int width, int height) {
    static int driver_kept;
    if (!driver_kept) {
        test_keep_gl_driver_loaded();
        driver_kept = 1;
    }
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

const char *test_source_path(const char *relative) {
    return joined("MOK_SOURCE_DIR", relative);
}
const char *test_build_path(const char *relative) {
    return joined("MOK_BUILD_DIR", relative);
}
