#include "engine/core/diagnostics.h"

#include "engine/core/quit_request.h"
#include "engine/core/screen.h"

#include <SDL.h>
#include <GL/gl.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void default_text(void *user, const char *text);
static void default_integer(void *user, int value);

static const LogSink default_sink = {default_text, default_integer, nullptr};
static LogSink log_sink = default_sink; // where log_text and log_int go

// The default sink is silent unless MOK_LOG asks for the messages.
static int default_sink_writes(void) {
    return getenv("MOK_LOG") != nullptr;
}

static void default_text(void *, const char *text) {
    if (default_sink_writes()) fputs(text, stderr);
}

static void default_integer(void *, int value) {
    if (default_sink_writes()) fprintf(stderr, "%d", value);
}

void log_set_sink(const LogSink *sink) {
    log_sink = sink ? *sink : default_sink;
    if (!log_sink.text) log_sink.text = default_sink.text;
    if (!log_sink.integer) log_sink.integer = default_sink.integer;
}

void log_text(const char *text) {
    log_sink.text(log_sink.user, text ? text : "");
}

void log_int(int value) {
    log_sink.integer(log_sink.user, value);
}

static void log_gl_string(GLenum name) {
    const GLubyte *text = glGetString(name);
    log_text(text ? (const char *)text : "");
}

static void log_gl_attribute(const char *label, SDL_GLattr attribute) {
    int value = 0;
    SDL_GL_GetAttribute(attribute, &value); // the result code is not needed
    log_text(label);
    log_int(value);
}

void eng_report_gl(void) {
    SDL_Surface *screen = screen_surface;
    log_text("\nOpenGL -- Screen  : ");
    log_int(screen ? screen->w : 0);
    log_text(" x ");
    log_int(screen ? screen->h : 0);
    log_text(" @ ");
    log_int(screen ? screen->format->BitsPerPixel : 0);
    log_text("\n          Vendor  : ");
    log_gl_string(GL_VENDOR);
    log_text("\n          Render  : ");
    log_gl_string(GL_RENDERER);
    log_text("\n          Version : ");
    log_gl_string(GL_VERSION);
    log_text("\n         ------- Extensions Supported ---------------------\n");
    log_gl_string(GL_EXTENSIONS);
    log_text("\n         --------------------------------------------------\n");
    log_gl_attribute("          R-bits:", SDL_GL_RED_SIZE);
    log_text("  ");
    log_gl_attribute("G-bits:", SDL_GL_GREEN_SIZE);
    log_text("  ");
    log_gl_attribute("B-bits:", SDL_GL_BLUE_SIZE);
    log_text("  ");
    log_gl_attribute("A-bits:", SDL_GL_ALPHA_SIZE);
    log_text("\n");
    log_gl_attribute("          depth:", SDL_GL_DEPTH_SIZE);
    log_text("  ");
    log_gl_attribute("stencil:", SDL_GL_STENCIL_SIZE);
    log_text("  ");
    log_gl_attribute("multi-sample:", SDL_GL_MULTISAMPLEBUFFERS);
    log_text("\n");
    log_gl_attribute("          accR-bits:", SDL_GL_ACCUM_RED_SIZE);
    log_text("  ");
    log_gl_attribute("accG-bits:", SDL_GL_ACCUM_GREEN_SIZE);
    log_text("  ");
    log_gl_attribute("accB-bits:", SDL_GL_ACCUM_BLUE_SIZE);
    log_text("  ");
    log_gl_attribute("accA-bits:", SDL_GL_ACCUM_ALPHA_SIZE);
    log_text("\n");
    log_gl_attribute("          double-buffer:", SDL_GL_DOUBLEBUFFER);
    log_text("  ");
    log_gl_attribute("accelerated:", SDL_GL_ACCELERATED_VISUAL);
    log_text("  ");
    log_gl_attribute("swap-control:", SDL_GL_SWAP_CONTROL);
    log_text("  ");
    log_gl_attribute("framebuffer-size:", SDL_GL_BUFFER_SIZE);
    log_text("\n");
    log_text("         --------------------------------------------------\n\n");
}

// Waits for one byte of standard input, its end, or a quit request. The wait
// looks up every ENG_PAUSE_POLL_MS: a quit signal taken by another thread
// does not interrupt this one, and a read would go on past it (SA_RESTART).
static void wait_for_enter(void) {
    const int ENG_PAUSE_POLL_MS = 100;
    while (!eng_quit_requested()) {
        struct pollfd input = {0, POLLIN, 0};
        int ready = poll(&input, 1, ENG_PAUSE_POLL_MS);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        unsigned char byte;
        if (read(0, &byte, 1) >= 0 || errno != EINTR) return;
    }
}

void eng_fatal_pause(const char *message) {
    // Only someone at a terminal can press Enter; a pipe or a file that never
    // ends would hold the program for ever, so there the message just ends.
    int waits = isatty(0);
    const char *ending = waits ? " (PRESS ENTER)" : "\n";
    log_text(message);
    log_text(ending);
    // A silent sink would leave the player waiting on a prompt nobody sees, so
    // the message always reaches standard error (once, if the sink wrote it).
    int sink_wrote = log_sink.text == default_text && default_sink_writes();
    if (!sink_wrote) {
        fputs(message ? message : "", stderr);
        fputs(ending, stderr);
    }
    fflush(stderr);
    if (waits) wait_for_enter();
}
