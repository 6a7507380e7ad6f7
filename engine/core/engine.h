// Engine lifecycle and frame loop: the window with its OpenGL context, the
// audio mixer, the frame callback, and shutdown.
#pragma once

#include "engine/core/loading.h"

#include <SDL.h>

// Start-up flags of eng_init; only these bits are read.
enum {
    ENG_FULLSCREEN = 0x20,
    ENG_COLOUR_16_555 = 0x80, // red 5, green 5, blue 5, alpha 1, depth 16
    ENG_COLOUR_16_565 = 0x40, // red 5, green 6, blue 5, depth 16
    ENG_COLOUR_32 = 0xC0,     // both bits: 8 bits per channel, 32 bits per pixel
};

// A window size the caller offers (eng_offer_window_sizes).
typedef struct EngWindowSize {
    int width, height;
} EngWindowSize;

extern int eng_initialised;          // 1 between a successful eng_init and eng_shutdown
extern int audio_opened;             // 1 once eng_open_audio succeeded; never cleared
extern int crash_handler_registered; // eng_crash_handler is registered with atexit
extern SDL_Surface *window_icon;     // the decoded, fully transparent icon; null while closed
extern EngCallback frame_callback;
// The screen's size as the last eng_init found it before opening its window;
// 0 when it could not tell.
extern int eng_screen_width, eng_screen_height;

// Starts SDL and opens the OpenGL window. 1 on success, 0 on failure (already
// initialised, no display SDL can reach, or no video mode), with the reason
// left in SDL_GetError. A window, or full screen, larger than the screen
// opens at an offered size instead (eng_offer_window_sizes); screen_surface
// has the size opened.
int eng_init(int width, int height, int flags);
// The sizes eng_init falls back to when the one asked for is larger than the
// screen, windowed or full screen: the largest of them that fits, or the
// smallest when none does. The table is kept, not copied; null (as at start)
// opens the size asked for whatever the screen.
void eng_offer_window_sizes(const EngWindowSize *sizes, int count);
// Starts SDL's video (with the other subsystems given) on a display a player
// can see, never on SDL's offscreen or dummy drivers. 1, or 0 with SDL quit and
// the reason in SDL_GetError.
int eng_start_video(Uint32 subsystems);
// Opens the mixer at 44.1 kHz stereo. 1 on success, 0 on failure.
int eng_open_audio(void);
// Install (or clear with null) the frame callback; returns the callback passed.
EngCallback eng_set_frame_callback(EngCallback callback);
// The frame loop; returns once the frame callback has asked to stop or a
// quit signal has arrived.
void eng_run(void);
// Shows the frame drawn so far (the loading screen presents its frames so).
void eng_swap_buffers(void);
// Closes the mixer (every open of it) and SDL, and forgets the window surface
// and icon; does nothing when not initialised.
void eng_shutdown(void);
// Registered with atexit: pauses and shuts down if the process exits initialised.
void eng_crash_handler(void);
