// The notice box: SDL 1.2 has no message box, so the notice draws its own in
// a small software window, with the game's font, before the game's OpenGL
// window exists.
#include "game/notice.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/quit_request.h"
#include "game/font.h"
#include "game/text_wrap.h"

#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    NOTICE_WIDTH = 480,    // the box, pixels
    NOTICE_MARGIN = 22,    // around the text
    NOTICE_FONT_SIZE = 15, // pixels
    NOTICE_MAX_LINES = 24, // a longer text ends in an ellipsis; standard error has it whole
    NOTICE_STRIP = 52,     // height of the button strip at the bottom
    NOTICE_BUTTON_W = 88,
    NOTICE_BUTTON_H = 28,
    NOTICE_POLL_MS = 20, // between looks at the events while the box waits
};

// After the game's own font, the system's, so that a notice about a missing
// or damaged data folder can still be read.
static const char *const NOTICE_SYSTEM_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

static const SDL_Color NOTICE_PAPER = {250, 250, 250, 0};
static const SDL_Color NOTICE_INK = {32, 32, 32, 0};
static const SDL_Color NOTICE_STRIP_FILL = {232, 232, 232, 0};
static const SDL_Color NOTICE_BUTTON_FILL = {242, 242, 242, 0};
static const SDL_Color NOTICE_BUTTON_HOVER = {222, 234, 248, 0};
static const SDL_Color NOTICE_BUTTON_EDGE = {44, 112, 196, 0}; // the default button's ring

static void notice_draw_box(const char *caption, const char *text);
static NoticeBox notice_box = notice_draw_box; // what notice_show puts on screen

// The open box: its window, font, wrapped text and button.
typedef struct NoticeWindow {
    SDL_Surface *screen;
    TTF_Font *font;
    char *text; // a copy, cut into lines in place while it is measured and drawn
    WrapLine lines[NOTICE_MAX_LINES];
    int shown;     // lines drawn
    int cut_short; // the text needed more lines than are drawn
    SDL_Rect button;
    int hover; // the pointer is over the button
} NoticeWindow;

void notice_set_box(NoticeBox box) {
    notice_box = box ? box : notice_draw_box;
}

void notice_show(const char *caption, const char *text) {
    caption = caption ? caption : "";
    text = text ? text : "";
    fprintf(stderr, "%s\n%s\n", caption, text);
    fflush(stderr);
    notice_box(caption, text);
}

static int notice_inside(const SDL_Rect *r, int x, int y) {
    return x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h;
}

int notice_event_closes(const SDL_Event *event, const SDL_Rect *button) {
    switch (event->type) {
    case SDL_KEYDOWN: {
        SDLKey key = event->key.keysym.sym;
        return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE ||
               key == SDLK_ESCAPE;
    }
    case SDL_MOUSEBUTTONUP:
        return event->button.button == SDL_BUTTON_LEFT &&
               notice_inside(button, event->button.x, event->button.y);
    case SDL_QUIT:
        return 1;
    }
    return 0;
}

// Lines of the box's text are measured and drawn from the copy in place: the
// byte after a line is swapped for a terminator while SDL_ttf reads it.
static char *notice_terminate(char *line, int length, char *saved) {
    *saved = line[length];
    line[length] = '\0';
    return line + length;
}

static int notice_measure(void *user, const char *text, int length) {
    const NoticeWindow *box = (const NoticeWindow *)user;
    char saved;
    char *end = notice_terminate((char *)text, length, &saved);
    int width = 0;
    TTF_SizeUTF8(box->font, text, &width, nullptr);
    *end = saved;
    return width;
}

static Uint32 notice_colour(const NoticeWindow *box, SDL_Color c) {
    return SDL_MapRGB(box->screen->format, c.r, c.g, c.b);
}

static void notice_fill(const NoticeWindow *box, int x, int y, int w, int h, SDL_Color c) {
    SDL_Rect r = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    SDL_FillRect(box->screen, &r, notice_colour(box, c));
}

// Text antialiased onto the colour behind it, centred on centre_x when that
// is not negative, else from x.
static void notice_write(const NoticeWindow *box, const char *text, int x, int y, int centre_x,
                         SDL_Color paper) {
    if (!*text) return;
    SDL_Surface *ink = TTF_RenderUTF8_Shaded(box->font, text, NOTICE_INK, paper);
    if (!ink) return;
    SDL_Rect at = {(Sint16)(centre_x >= 0 ? centre_x - ink->w / 2 : x), (Sint16)y, 0, 0};
    SDL_BlitSurface(ink, nullptr, box->screen, &at);
    SDL_FreeSurface(ink);
}

static void notice_paint(NoticeWindow *box) {
    int w = box->screen->w, h = box->screen->h;
    int skip = TTF_FontLineSkip(box->font);
    notice_fill(box, 0, 0, w, h - NOTICE_STRIP, NOTICE_PAPER);
    for (int k = 0; k < box->shown; k++) {
        char saved;
        char *line = box->text + box->lines[k].start;
        char *end = notice_terminate(line, box->lines[k].length, &saved);
        notice_write(box, line, NOTICE_MARGIN, NOTICE_MARGIN + k * skip, -1, NOTICE_PAPER);
        *end = saved;
    }
    if (box->cut_short)
        notice_write(box, "\xE2\x80\xA6", NOTICE_MARGIN, NOTICE_MARGIN + box->shown * skip, -1,
                     NOTICE_PAPER);

    notice_fill(box, 0, h - NOTICE_STRIP, w, NOTICE_STRIP, NOTICE_STRIP_FILL);
    const SDL_Rect *b = &box->button;
    SDL_Color face = box->hover ? NOTICE_BUTTON_HOVER : NOTICE_BUTTON_FILL;
    notice_fill(box, b->x, b->y, b->w, b->h, NOTICE_BUTTON_EDGE);
    notice_fill(box, b->x + 2, b->y + 2, b->w - 4, b->h - 4, face);
    notice_write(box, "OK", 0, b->y + (b->h - TTF_FontHeight(box->font)) / 2, b->x + b->w / 2,
                 face);
    SDL_Flip(box->screen);
}

// Wraps the text and opens the window to fit it. 0 when no window opens.
static int notice_open(NoticeWindow *box, const char *caption) {
    int width = NOTICE_WIDTH - 2 * NOTICE_MARGIN;
    int needed = wrap_text(box->text, width, notice_measure, box, box->lines, NOTICE_MAX_LINES);
    box->cut_short = needed > NOTICE_MAX_LINES;
    box->shown = box->cut_short ? NOTICE_MAX_LINES - 1 : needed;
    int lines = needed > 0 ? box->shown + box->cut_short : 1;
    int height = 2 * NOTICE_MARGIN + lines * TTF_FontLineSkip(box->font) + NOTICE_STRIP;
    box->button = {(Sint16)(NOTICE_WIDTH - NOTICE_MARGIN - NOTICE_BUTTON_W),
                   (Sint16)(height - NOTICE_STRIP + (NOTICE_STRIP - NOTICE_BUTTON_H) / 2),
                   NOTICE_BUTTON_W, NOTICE_BUTTON_H};
    box->screen = SDL_SetVideoMode(NOTICE_WIDTH, height, 0, SDL_SWSURFACE);
    // Captioned only once made: SDL may replace the first window it opens while
    // it sets up drawing, and the box found by its caption is the one that stays.
    if (box->screen) SDL_WM_SetCaption(caption, caption);
    return box->screen != nullptr;
}

// A quit asked for by a signal, or by closing a window before the box.
static int notice_quit_asked(void) {
    return eng_quit_requested() || input_down[INPUT_QUIT];
}

// Polls rather than blocks, so that a quit request ends the wait as well.
static void notice_wait(NoticeWindow *box) {
    notice_paint(box);
    while (!notice_quit_asked()) {
        int closed = 0, repaint = 0;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            closed |= notice_event_closes(&event, &box->button);
            if (event.type == SDL_MOUSEMOTION) {
                int hover = notice_inside(&box->button, event.motion.x, event.motion.y);
                repaint |= hover != box->hover;
                box->hover = hover;
            }
            repaint |= event.type == SDL_VIDEOEXPOSE || event.type == SDL_ACTIVEEVENT;
        }
        if (closed) return;
        if (repaint) notice_paint(box);
        SDL_Delay(NOTICE_POLL_MS);
    }
}

static TTF_Font *notice_open_font(void) {
    SDL_RWops *reader = font_load(nullptr, 0) ? font_reader() : nullptr;
    TTF_Font *font = reader ? TTF_OpenFontRW(reader, 1, NOTICE_FONT_SIZE) : nullptr;
    return font ? font : TTF_OpenFont(NOTICE_SYSTEM_FONT, NOTICE_FONT_SIZE);
}

// The box stays off the screen when SDL is in use (one window at a time), when
// a quit is already asked for, or when nothing can show it; standard error has
// the text then. SDL is left as it was found: not started.
static void notice_draw_box(const char *caption, const char *text) {
    if (SDL_WasInit(SDL_INIT_EVERYTHING) || notice_quit_asked()) return;
    if (!eng_start_video(SDL_INIT_NOPARACHUTE)) return;
    NoticeWindow box = {};
    box.text = strdup(text);
    if (box.text && TTF_Init() == 0) {
        box.font = notice_open_font();
        if (box.font && notice_open(&box, caption)) notice_wait(&box);
        if (box.font) TTF_CloseFont(box.font);
        TTF_Quit();
    }
    free(box.text);
    SDL_Quit();
}
