// TrueType text rendered into the RAM surface of a texture, the text canvas.
#include "engine/text/ttf_text.h"

#include "engine/core/diagnostics.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"

TTF_Font *ttf_font = nullptr;
int ttf_init_failed = 0;
SDL_Color ttf_fg = {0, 0, 0, 0};
SDL_Color ttf_bg = {255, 255, 255, 0};

enum {
    TTF_NEW_CANVAS_SIDE = 256, // side of the canvas made for canvas handle -1
};

// Logs a tagged message with SDL's error text, in the three pieces the log expects.
static void ttf_log(const char *message) {
    log_text(message);
    log_text(SDL_GetError());
    log_text(").\n");
}

// SDL_ttf counts its initialisations and starts FreeType only on the first,
// so repeating it on every call is cheap. A failure is reported once.
static void ttf_start(void) {
    if (ttf_init_failed) return;
    if (TTF_Init() == -1) {
        ttf_log("[ttffont/lib-init] Cannot init TTF (");
        ttf_init_failed = 1;
    }
}

int ttf_open_rw(SDL_RWops *reader, int size) {
    ttf_start();
    if (ttf_font) {
        TTF_CloseFont(ttf_font);
        ttf_font = nullptr;
    }
    // The font owns the reader and closes it. A reader that could not be
    // made is reported with its maker's own error rather than handed on as null.
    if (reader) ttf_font = TTF_OpenFontRW(reader, 1, size);
    if (ttf_font) return 1;
    ttf_log("[ttffont] Cannot load font (");
    return 0;
}

int ttf_open(const char *path, int size) {
    return ttf_open_rw(path ? SDL_RWFromFile(path, "rb") : nullptr, size);
}

// A colour component in 0..1 as a byte, truncated; values outside the range
// (and NaN) are held to it rather than converted out of range.
static Uint8 ttf_channel(float c) {
    float scaled = c * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return (Uint8)scaled;
}

// The canvas's RAM surface, fetched from its GL copy when it has only that;
// canvas -1 makes a new one. 0 when there is no usable canvas.
static int ttf_canvas(int canvas, SDL_Surface **surface) {
    if (canvas == -1) canvas = tex_create(TTF_NEW_CANVAS_SIDE, TTF_NEW_CANVAS_SIDE, TEX_IN_RAM);
    TexRecord *texture = tex_record(canvas);
    if (!texture) return 0;
    if (!(texture->flags & TEX_IN_RAM)) tex_download(canvas);
    if (!(texture->flags & TEX_IN_RAM) || !texture->surface) return 0;
    *surface = texture->surface;
    return canvas;
}

int ttf_render(int canvas, int x, int y, const char *text, float r, float g, float b, int mode) {
    ttf_start();
    if (!ttf_font) return 0;
    SDL_Rect where = {(Sint16)x, (Sint16)y, 0, 0};
    SDL_Surface *target = nullptr;
    int handle = ttf_canvas(canvas, &target);
    if (!handle) return 0;
    ttf_fg.r = ttf_channel(r);
    ttf_fg.g = ttf_channel(g);
    ttf_fg.b = ttf_channel(b);

    // A render that fails inside SDL_ttf (empty text among others) blits nothing.
    if (!text) text = "";
    SDL_Surface *glyphs = (mode & 3) == 2 ? TTF_RenderText_Shaded(ttf_font, text, ttf_fg, ttf_bg)
                                          : TTF_RenderText_Solid(ttf_font, text, ttf_fg);
    if (glyphs) {
        SDL_UpperBlit(glyphs, nullptr, target, &where);
        SDL_FreeSurface(glyphs);
    }
    // The next bind uploads the new pixels.
    tex_release_gl(handle);
    return canvas == -1 ? handle : 1;
}

void tex_clear(int canvas) {
    TexRecord *texture = tex_record(canvas);
    if (texture && (texture->flags & TEX_IN_RAM) && texture->surface)
        surface_clear(texture->surface);
}
