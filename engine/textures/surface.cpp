// Surfaces as the loaders use them: decoding image files, the pixel copy
// that converts any source depth into RGBA, pixel reading and clearing.
#include "engine/textures/surface.h"

#include "engine/core/loading.h"
#include "engine/core/quit_request.h"
#include "engine/core/work_ahead.h"
#include "engine/textures/image_header.h"

#include <SDL_image.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { SURFACE_AHEAD_CAPACITY = 32 }; // images decoded ahead and not yet loaded

// An image decoded ahead on a worker for the next surface_load of its path.
typedef struct SurfaceAhead {
    char *path;         // the loader's path, copied
    int ticket;         // its job (work_ahead); 0 for a free entry
    int loads;          // surface_load calls it serves: a picture read twice is decoded once
    SDL_Surface *image; // written by the worker; null when the file failed
    char error[160];    // then why: SDL's error belongs to the thread that set it
} SurfaceAhead;

// Written by the main thread only, except each entry's image, which its
// worker writes before the job counts as done.
static SurfaceAhead surface_ahead[SURFACE_AHEAD_CAPACITY];

// Converts one row of cols source pixels into RGBA destination pixels. Every
// converter works on raw bytes, so the result does not depend on byte order.
typedef void (*RowConverter)(const Uint8 *__restrict src, Uint8 *__restrict dst, int cols,
                             const void *context);

// The RGBA bytes of every palette index, made once per composed image.
typedef struct PaletteLookup {
    Uint8 rgba[256][4];
} PaletteLookup;

// The RGBA bytes of palette index i: the palette colour, with alpha 0 for the
// colour-key index (compared whether or not keying is switched on). 0 for an
// index past the palette's end.
static int palette_rgba(const SDL_PixelFormat *format, int i, Uint8 out[4]) {
    const SDL_Palette *palette = format->palette;
    if (!palette || i >= palette->ncolors) return 0;
    out[0] = palette->colors[i].r;
    out[1] = palette->colors[i].g;
    out[2] = palette->colors[i].b;
    out[3] = (Uint32)i == format->colorkey ? 0 : 255;
    return 1;
}

// Indices past the palette's end convert to transparent black.
static void palette_lookup_fill(const SDL_PixelFormat *format, PaletteLookup *lookup) {
    for (int i = 0; i < 256; i++)
        if (!palette_rgba(format, i, lookup->rgba[i])) memset(lookup->rgba[i], 0, 4);
}

static void convert_palette_row(const Uint8 *__restrict src, Uint8 *__restrict dst, int cols,
                                const void *context) {
    const PaletteLookup *lookup = (const PaletteLookup *)context;
    for (int x = 0; x < cols; x++, dst += 4)
        memcpy(dst, lookup->rgba[src[x]], 4);
}

// Two-byte pixels are taken as they are, not unpacked into channels.
static void convert_two_byte_row(const Uint8 *__restrict src, Uint8 *__restrict dst, int cols,
                                 const void *) {
    for (int x = 0; x < cols; x++, src += 2, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = 128;
        dst[3] = 255;
    }
}

static void convert_rgb_row(const Uint8 *__restrict src, Uint8 *__restrict dst, int cols,
                            const void *) {
    for (int x = 0; x < cols; x++, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
    }
}

// Alpha from one byte of a 3-byte pixel; the byte's offset is the context.
static void convert_alpha_row(const Uint8 *__restrict src, Uint8 *__restrict dst, int cols,
                              const void *context) {
    int offset = *(const int *)context;
    src += offset;
    for (int x = 0; x < cols; x++, src += 3, dst += 4)
        dst[3] = *src;
}

static void convert_rgba_row(const Uint8 *__restrict src, Uint8 *__restrict dst, int cols,
                             const void *) {
    memcpy(dst, src, (size_t)cols * 4);
}

// Byte of a 3-byte pixel that a composition mode takes as alpha; -1 for
// colour mode. The lowest bit set wins.
static int compose_alpha_offset(int mode) {
    if (mode & COMPOSE_ALPHA_FROM_0) return 0;
    if (mode & COMPOSE_ALPHA_FROM_1) return 1;
    if (mode & COMPOSE_ALPHA_FROM_2) return 2;
    return -1;
}

static int min3(int a, int b, int c) {
    int m = a < b ? a : b;
    return m < c ? m : c;
}

// The copy of surface_compose: the number of rows copied, or -1 when a
// surface cannot be locked. A non-null hook runs once before each row. A
// null rectangle stands for the whole source, a null point for the origin.
static int compose(SDL_Surface *src, const SDL_Rect *src_rect, SDL_Surface *dst,
                   const SDL_Rect *dst_point, int mode, void (*hook)(void)) {
    if (!src || !dst) return 0;
    int sx = src_rect ? src_rect->x : 0;
    int sy = src_rect ? src_rect->y : 0;
    int width = src_rect ? src_rect->w : src->w;
    int height = src_rect ? src_rect->h : src->h;
    int dx = dst_point ? dst_point->x : 0;
    int dy = dst_point ? dst_point->y : 0;

    if (sx < 0) sx = 0;
    if (sy < 0) sy = 0;
    if (sx >= src->w || sy >= src->h) return 0;
    // A destination left of or above the surface skips as much of the source.
    int shift_x = dx < 0 ? -dx : 0;
    int shift_y = dy < 0 ? -dy : 0;
    sx += shift_x;
    sy += shift_y;
    dx += shift_x;
    dy += shift_y;
    if (sx >= src->w || sy >= src->h) return 0;
    if (dx >= dst->w || dy >= dst->h) return 0;
    int cols = min3(width - shift_x, src->w - sx, dst->w - dx);
    int lines = min3(height - shift_y, src->h - sy, dst->h - dy);
    if (cols <= 0 || lines <= 0) return 0;

    if (SDL_LockSurface(src) < 0) return -1;
    if (SDL_LockSurface(dst) < 0) {
        SDL_UnlockSurface(src);
        return -1;
    }

    int src_bpp = src->format->BytesPerPixel;
    RowConverter convert = nullptr;
    const void *context = nullptr;
    PaletteLookup lookup;
    int alpha_offset = compose_alpha_offset(mode);
    switch (src_bpp) {
    case 1:
        palette_lookup_fill(src->format, &lookup);
        convert = convert_palette_row;
        context = &lookup;
        break;
    case 2:
        convert = convert_two_byte_row;
        break;
    case 3:
        convert = alpha_offset < 0 ? convert_rgb_row : convert_alpha_row;
        context = &alpha_offset;
        break;
    case 4:
        convert = convert_rgba_row;
        break;
    }

    int copied = 0;
    if (dst->format->BytesPerPixel == 4 && convert) {
        const Uint8 *src_row = (const Uint8 *)src->pixels + sy * src->pitch + sx * src_bpp;
        Uint8 *dst_row = (Uint8 *)dst->pixels + dy * dst->pitch + dx * 4;
        for (; copied < lines; copied++) {
            if (hook) hook();
            convert(src_row, dst_row, cols, context);
            src_row += src->pitch;
            dst_row += dst->pitch;
        }
    }

    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
    return copied;
}

int surface_compose(SDL_Surface *src, const SDL_Rect *src_rect, SDL_Surface *dst,
                    const SDL_Rect *dst_point, int mode) {
    return compose(src, src_rect, dst, dst_point, mode, eng_progress_hook) < 0 ? -1 : 0;
}

int surface_compose_rows(SDL_Surface *src, const SDL_Rect *src_rect, SDL_Surface *dst,
                         const SDL_Rect *dst_point, int mode) {
    return compose(src, src_rect, dst, dst_point, mode, nullptr);
}

Uint32 surface_get_pixel(SDL_Surface *surface, int x, int y, Uint32 fallback) {
    if (!surface) return 0;
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return fallback;
    int bpp = surface->format->BytesPerPixel;
    const Uint8 *p = (const Uint8 *)surface->pixels + y * surface->pitch + x * bpp;
    Uint8 rgba[4];
    switch (bpp) {
    case 1:
        if (!palette_rgba(surface->format, p[0], rgba)) return fallback;
        break;
    case 2:
        convert_two_byte_row(p, rgba, 1, nullptr);
        break;
    case 3:
        convert_rgb_row(p, rgba, 1, nullptr);
        break;
    case 4:
        memcpy(rgba, p, 4);
        break;
    default:
        return 0;
    }
    return (Uint32)rgba[0] | (Uint32)rgba[1] << 8 | (Uint32)rgba[2] << 16 | (Uint32)rgba[3] << 24;
}

// A missing surface cannot be locked, and fails the same way.
int surface_clear(SDL_Surface *surface) {
    if (!surface) return -1;
    int locked = SDL_LockSurface(surface);
    if (locked < 0) return locked;
    // Row by row: a pitch wider than the pixels must not shift later rows.
    size_t row_bytes = (size_t)surface->w * surface->format->BytesPerPixel;
    Uint8 *row = (Uint8 *)surface->pixels;
    for (int y = 0; y < surface->h; y++, row += surface->pitch)
        memset(row, 0, row_bytes);
    SDL_UnlockSurface(surface);
    return 0;
}

// Once the game is quitting nothing more is decoded or handed over, so
// loading, and the work ahead of it, stops early. 1 when quitting.
static int refused_for_quit(void) {
    if (!eng_quit_requested()) return 0;
    SDL_SetError("the game is quitting");
    return 1;
}

int surface_may_decode(SDL_RWops *file) {
    long width = 0, height = 0;
    if (refused_for_quit()) return 0;
    if (image_header_size(file, &width, &height) && image_header_too_large(width, height)) {
        SDL_SetError("the picture declares %ldx%ld pixels, more than the game can use", width,
                     height);
        return 0;
    }
    return 1;
}

// The type comes from the content, not the name. Each call has its own file
// reader and decoder state, which is what makes it safe on a worker.
SDL_Surface *surface_decode(const char *path) {
    SDL_RWops *file = path ? SDL_RWFromFile(path, "rb") : nullptr;
    if (!file) return nullptr;
    if (!surface_may_decode(file)) {
        SDL_RWclose(file);
        return nullptr;
    }
    return IMG_Load_RW(file, 1); // the decoder closes the file
}

static void surface_ahead_run(void *job) {
    SurfaceAhead *ahead = (SurfaceAhead *)job;
    ahead->image = surface_decode(ahead->path);
    if (!ahead->image) snprintf(ahead->error, sizeof ahead->error, "%s", SDL_GetError());
}

// Frees an entry's image and path and marks it free.
static void surface_ahead_drop(void *job) {
    SurfaceAhead *ahead = (SurfaceAhead *)job;
    SDL_FreeSurface(ahead->image);
    free(ahead->path);
    *ahead = {};
}

// The decoding ahead that the path's next surface_load takes, or null.
static SurfaceAhead *surface_ahead_find(const char *path) {
    for (SurfaceAhead &entry : surface_ahead)
        if (entry.ticket && strcmp(entry.path, path) == 0) return &entry;
    return nullptr;
}

int surface_load_ahead(const char *path) {
    if (!path) return 0;
    SurfaceAhead *ahead = surface_ahead_find(path);
    if (ahead) { // already queued: one more load shares its picture
        ahead->loads += 1;
        return 1;
    }
    for (int k = 0; k < SURFACE_AHEAD_CAPACITY && !ahead; k++)
        if (!surface_ahead[k].ticket) ahead = &surface_ahead[k];
    if (!ahead) return 0;
    // SDL_image sets its decoders up on first use: here, on the main thread,
    // rather than on two workers at once.
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    ahead->path = strdup(path);
    if (!ahead->path) return 0;
    ahead->loads = 1;
    ahead->ticket = work_queue(surface_ahead_run, surface_ahead_drop, ahead);
    if (!ahead->ticket) {
        free(ahead->path);
        ahead->path = nullptr;
    }
    return ahead->ticket != 0;
}

SDL_Surface *surface_load(const char *path) {
    if (!path || refused_for_quit()) return nullptr;
    // The path's decoding ahead, if any: its result, or its failure. Each
    // load but the last gets a reference of its own to the shared picture.
    SurfaceAhead *ahead = surface_ahead_find(path);
    if (!ahead) return surface_decode(path);
    int last = ahead->loads == 1;
    if (!(last ? work_wait(ahead->ticket) : work_wait_kept(ahead->ticket)))
        return surface_decode(path);
    SDL_Surface *image = ahead->image;
    if (!image) SDL_SetError("%s", ahead->error);
    if (!last) {
        ahead->loads -= 1;
        if (image) image->refcount += 1;
        return image;
    }
    ahead->image = nullptr;
    surface_ahead_drop(ahead);
    return image;
}
