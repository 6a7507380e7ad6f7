#include "engine/core/engine.h"

#include "engine/camera/camera.h"
#include "engine/core/cursors.h"
#include "engine/core/diagnostics.h"
#include "engine/core/input.h"
#include "engine/core/quit_request.h"
#include "engine/core/screen.h"
#include "engine/textures/texture_table_internal.h"

#include <GL/gl.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int eng_initialised;
int audio_opened;
int crash_handler_registered;
SDL_Surface *window_icon;
EngCallback frame_callback;
int eng_screen_width, eng_screen_height;

static const EngWindowSize *eng_offered_sizes = nullptr; // eng_offer_window_sizes
static int eng_offered_count = 0;

// The window icon: a 32x32 8-bit RGBA PNG whose every pixel is white with
// alpha 0, so the window shows an empty icon instead of the platform's.
static const unsigned char window_icon_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00, 0x73,
    0x7a, 0x7a, 0xf4, 0x00, 0x00, 0x00, 0x2b, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xed, 0xce,
    0x21, 0x01, 0x00, 0x00, 0x00, 0x02, 0x20, 0xff, 0x9f, 0xd6, 0x19, 0x16, 0x02, 0x9d, 0xb4,
    0xcd, 0x53, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x04, 0x04, 0xde, 0x81, 0x01, 0xf0, 0x56, 0xf4, 0xa6, 0xf4, 0x9a, 0x48, 0x26, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// How the colour bits of eng_init's flags set up the window, indexed by
// (flags >> 6) & 3.
typedef struct EngColourMode {
    int set_attributes; // 0: SDL's default GL attributes stand
    int red, green, blue, alpha;
    int depth; // 0: the depth size is not set
    int bits_per_pixel;
    int dither;
} EngColourMode;

static const EngColourMode eng_colour_modes[4] = {
    {0, 0, 0, 0, 0, 0, 16, 1},  // neither bit
    {1, 5, 6, 5, 0, 16, 16, 1}, // ENG_COLOUR_16_565
    {1, 5, 5, 5, 1, 16, 16, 1}, // ENG_COLOUR_16_555
    {1, 8, 8, 8, 8, 0, 32, 0},  // ENG_COLOUR_32
};
static_assert(ENG_COLOUR_32 >> 6 == 3 && ENG_COLOUR_16_555 >> 6 == 2 && ENG_COLOUR_16_565 >> 6 == 1,
              "colour modes are indexed by flag bits 6 and 7");

enum {
    ENG_MIXER_CLOSE_LIMIT = 100, // closes tried by eng_shutdown
    ENG_DISPLAY_TRIES = 5,       // starts tried while a named display cannot be reached
    ENG_DISPLAY_RETRY_MS = 100,
};

static void eng_set_attributes(const EngColourMode *mode) {
    if (!mode->set_attributes) return;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, mode->red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, mode->green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, mode->blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, mode->alpha);
    if (mode->depth) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, mode->depth);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 0);
}

// The icon surface is ours; SDL keeps no use of it once it has quit.
static void eng_free_icon(void) {
    SDL_FreeSurface(window_icon);
    window_icon = nullptr;
}

// SDL's offscreen and dummy drivers draw where nobody can see.
static int eng_video_visible(void) {
    char name[32] = "";
    if (!SDL_VideoDriverName(name, sizeof name)) return 0;
    return strcmp(name, "offscreen") != 0 && strcmp(name, "dummy") != 0;
}

int eng_start_video(Uint32 subsystems) {
    const char *display = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    int named = (display && *display) || (wayland && *wayland);
    for (int attempt = 1;; attempt++) {
        if (SDL_Init(subsystems | SDL_INIT_VIDEO) < 0) return 0;
        if (eng_video_visible()) return 1;
        SDL_Quit();
        // A display is named but SDL could not reach it: an X server under
        // load drops a connection made right after another one closed, as
        // SDL's own probe does, so a later try gets through.
        if (!named || attempt == ENG_DISPLAY_TRIES) break;
        SDL_Delay(ENG_DISPLAY_RETRY_MS);
    }
    SDL_SetError(named ? "the display could not be reached"
                       : "there is no display: DISPLAY is not set");
    return 0;
}

// Quits SDL keeping its reason for the failure, which SDL_Quit would clear,
// so the caller of eng_init can still tell it.
static void eng_quit_keeping_error(void) {
    char reason[256];
    snprintf(reason, sizeof reason, "%s", SDL_GetError());
    eng_free_icon();
    SDL_Quit();
    SDL_SetError("%s", reason);
}

void eng_offer_window_sizes(const EngWindowSize *sizes, int count) {
    eng_offered_sizes = count > 0 ? sizes : nullptr;
    eng_offered_count = eng_offered_sizes ? count : 0;
}

static long eng_area(const EngWindowSize *size) {
    return (long)size->width * size->height;
}

// The window to open: the size asked for when it fits the screen (or the
// screen's size is unknown, or nothing is offered), else the largest offered
// size that fits, or the smallest offered when none does. SDL's video runs.
static void eng_fit_window(int *width, int *height) {
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    eng_screen_width = info ? info->current_w : 0;
    eng_screen_height = info ? info->current_h : 0;
    if (eng_screen_width <= 0 || eng_screen_height <= 0 ||
        (*width <= eng_screen_width && *height <= eng_screen_height))
        return;
    const EngWindowSize *fitting = nullptr, *smallest = nullptr;
    for (int k = 0; k < eng_offered_count; k++) {
        const EngWindowSize *size = &eng_offered_sizes[k];
        if (!smallest || eng_area(size) < eng_area(smallest)) smallest = size;
        if (size->width <= eng_screen_width && size->height <= eng_screen_height &&
            (!fitting || eng_area(size) > eng_area(fitting)))
            fitting = size;
    }
    const EngWindowSize *chosen = fitting ? fitting : smallest;
    if (!chosen) return;
    *width = chosen->width;
    *height = chosen->height;
}

int eng_init(int width, int height, int flags) {
    progress_function = eng_loading_tick;
    input_clear();
    if (eng_initialised) {
        log_text("ERROR: El sistema Torvex/SDL ya ha sido iniciado.\n");
        return 0;
    }
    if (!crash_handler_registered && atexit(eng_crash_handler) == 0) crash_handler_registered = 1;
    // A window needs no scaling, and scaling costs a full framebuffer copy per
    // swap. The setting is read when SDL starts, so it is made before.
    if (!(flags & ENG_FULLSCREEN)) setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
    if (!eng_start_video(SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE)) {
        log_text("ERROR: No se pudo inicializar SDL (error: '");
        log_text(SDL_GetError());
        log_text("').\n");
        return 0;
    }
    eng_fit_window(&width, &height);
    const EngColourMode *mode = &eng_colour_modes[(flags >> 6) & 3];
    eng_set_attributes(mode);

    // The icon must be set before the video mode.
    window_icon = IMG_Load_RW(SDL_RWFromConstMem(window_icon_png, sizeof window_icon_png), 1);
    if (window_icon) SDL_WM_SetIcon(window_icon, nullptr);
    SDL_WM_SetCaption("Espere, iniciando el entorno...", "Torvex/SDL");

    Uint32 video_flags = SDL_OPENGL;
    if (flags & ENG_FULLSCREEN) video_flags |= SDL_FULLSCREEN;
    screen_surface = SDL_SetVideoMode(width, height, mode->bits_per_pixel, video_flags);
    if (!screen_surface) {
        // One piece with SDL's reason, so the pause shows the whole message.
        // Latin-1 bytes; the stray 0x81 before the accented letter belongs to it.
        char message[320];
        snprintf(message, sizeof message,
                 "ERROR: No se pudo establecer el modo gr\x81"
                 "\xE1"
                 "fico OpenGL (error: '%s').",
                 SDL_GetError());
        eng_fatal_pause(message);
        eng_quit_keeping_error();
        return 0;
    }
    eng_report_gl();

    tex_reset_table();
    cam_reset_table();
    // Lives until the process ends: SDL keeps using the current cursor.
    SDL_Cursor *cursor = eng_make_cursor(blank_cursor);
    if (cursor) SDL_SetCursor(cursor);
    input_open_joysticks(); // none attached is no failure
    eng_initialised = 1;

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    screen_set_viewport(screen_surface->w, screen_surface->h);
    if (mode->dither)
        glEnable(GL_DITHER);
    else
        glDisable(GL_DITHER);
    glAlphaFunc(GL_GREATER, TEX_ALPHA_REF);
    glEnable(GL_ALPHA_TEST);
    return 1;
}

int eng_open_audio(void) {
    if (!eng_initialised) {
        log_text("ERROR: El sistema Torvex/SDL no ha sido iniciado.\n");
        return 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == -1) return 0;
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 8192) == -1) {
        log_text("ERROR: Mix_OpenAudio: [");
        log_text(SDL_GetError());
        log_text("]\n");
        return 0;
    }
    audio_opened = 1;
    return 1;
}

EngCallback eng_set_frame_callback(EngCallback callback) {
    frame_callback = callback;
    return callback;
}

void eng_run(void) {
    for (;;) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        input_axis[1] = (float)x;
        input_axis[2] = (float)y;
        int stop = frame_callback ? frame_callback(0, 0) : 0;
        SDL_GL_SwapBuffers();
        // After the swap, so a texture drawn this pass counts from this pass.
        tex_age_all();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            input_handle_event(&event);
        if (stop || eng_quit_requested()) return;
    }
}

void eng_swap_buffers(void) {
    SDL_GL_SwapBuffers();
}

void eng_shutdown(void) {
    if (!eng_initialised) return;
    if (audio_opened) {
        // Every open of the mixer needs its own close.
        int frequency, channels;
        Uint16 format;
        for (int i = 0;
             i < ENG_MIXER_CLOSE_LIMIT && Mix_QuerySpec(&frequency, &format, &channels) > 0; i++)
            Mix_CloseAudio();
    }
    SDL_Quit();
    // The window surface died with SDL; nothing may read it any more.
    screen_surface = nullptr;
    eng_free_icon();
    log_text("Torvex/SDL** TERMINADO\n");
    eng_initialised = 0;
}

void eng_crash_handler(void) {
    if (eng_initialised) eng_fatal_pause("\nTorvex/SDL crashed.");
    eng_shutdown();
}
