#include "engine/mesh/mesh_layers.h"

#include "engine/core/loading.h"
#include "engine/core/page_pool.h"
#include "engine/core/quit_request.h"
#include "engine/core/work_ahead.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/image_loading.h"
#include "engine/textures/jpeg_rows.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

int layer_texture_flags = TEX_NEAREST;

enum {
    LAYER_AHEAD_CAPACITY = 8,             // cuts ahead not yet loaded
    LAYER_GROUP_MAX = 3,                  // layers one cut ahead serves, sharing its alpha image
    LAYER_CHUNK_BYTES = POOL_LARGE_BYTES, // the tiles of a layer come this much at a time
    LAYER_CHUNKS_MAX = 64,                // more is left to the loader
};

// What a worker made of a cut ahead.
enum {
    LAYER_AHEAD_UNAVAILABLE = 0, // the files or the memory would not do: the loader cuts itself
    LAYER_AHEAD_READY,
};

// One layer of a cut ahead: its tiles, in the mesh's order (i + cols * j).
typedef struct LayerAheadCut {
    char *colour_file;
    int colour_w, colour_h;
    SDL_Surface **tiles; // a texture's RAM surface; null for a tile not covered or that cannot show
    int *hooks;          // rows composed into each tile: progress hook calls the loader owes
    void *chunks[LAYER_CHUNKS_MAX]; // the tiles' pixels, from the page pool
    int chunk_count;
    size_t chunk_used; // bytes of the last chunk given to tiles
    int adopted;       // tiles the loader made textures of, which then own the chunks
} LayerAheadCut;

// The image work of later mesh_load_layer calls, done on a worker: each
// colour image and their shared alpha image read once, row by row, and every
// covered tile composed as soon as its rows are in, kept only if it can show.
typedef struct LayerAhead {
    char *alpha_file;           // may be null
    int tile_w, tile_h, x0, y0; // the calls' cut
    int cols, rows;             // the size of the mesh it is for
    int ticket;                 // its job (work_ahead); 0 for a free entry
    int count;                  // layers, cut[0..count-1]
    LayerAheadCut cut[LAYER_GROUP_MAX];
    int outcome; // written by the worker before the job counts as done
} LayerAhead;

// Written by the main thread only, but for each entry's results, which its
// worker writes before the job counts as done.
static LayerAhead layer_ahead[LAYER_AHEAD_CAPACITY];

// The integer quotient rounded up, so that a partly covered tile still counts.
static int ceil_div(int a, int b) {
    int q = a / b;
    return q * b < a ? q + 1 : q;
}

// A handle below 1 asks the loaders for a new mesh; anything else must name
// a live one.
static int names_live_mesh_or_new(int handle) {
    return handle < 1 || mesh_record(handle);
}

// A new 1-layer mesh just large enough for an image cut into tiles.
static int mesh_for_image(int width, int height, int tile_w, int tile_h) {
    return mesh_create(mesh_alloc(), 1, ceil_div(width, tile_w), ceil_div(height, tile_h));
}

// Sets every vertex of a layer to its place on the unit square.
static void unit_grid(MeshRecord *m, int layer) {
    int w = m->cols + 1, per_layer = (m->cols + 1) * (m->rows + 1);
    float *xs = m->vertex_x + layer * per_layer, *ys = m->vertex_y + layer * per_layer;
    for (int i = 0; i <= m->cols; i++)
        for (int j = 0; j <= m->rows; j++) {
            xs[i + w * j] = (float)i / (float)m->cols;
            ys[i + w * j] = (float)j / (float)m->rows;
        }
}

// A tile showing its whole texture (or a window) in plain white.
static void set_tile_window(MeshRecord *m, int index, Uint32 word, float u, float v, float du,
                            float dv) {
    m->tiles[index] = word;
    m->colour_r[index] = m->colour_g[index] = m->colour_b[index] = m->colour_a[index] = 1.0f;
    m->tex_u[index] = u;
    m->tex_v[index] = v;
    m->tex_du[index] = du;
    m->tex_dv[index] = dv;
}

// A blank surface of a tile texture's size, for composing a tile before it
// is known whether it can show. Null on failure.
static SDL_Surface *tile_scratch(int tile_w, int tile_h) {
    return SDL_CreateRGBSurface(0, tex_pow2(tile_w), tex_pow2(tile_h), 32, 0x000000FF, 0x0000FF00,
                                0x00FF0000, 0xFF000000);
}

// One tile texture: the rectangle of the colour image, and of the alpha image
// for the alpha channel, composed on the scratch surface first. A tile whose
// every pixel fails the alpha test gets no texture. 0 when it has none.
static int cut_tile(SDL_Surface *colour, SDL_Surface *alpha, const SDL_Rect *source,
                    SDL_Surface *scratch) {
    if (!tex_find_free()) return 0;
    SDL_Rect origin = {0, 0, 0, 0};
    surface_clear(scratch);
    surface_compose(colour, source, scratch, &origin, COMPOSE_COLOUR);
    if (alpha) surface_compose(alpha, source, scratch, &origin, COMPOSE_ALPHA_FROM_1);
    if (!tex_pixels_can_show(scratch)) return 0;
    int t = tex_create(scratch->w, scratch->h, layer_texture_flags);
    const TexRecord *record = tex_record(t);
    if (!record) return 0;
    memcpy(record->surface->pixels, scratch->pixels, (size_t)scratch->pitch * scratch->h);
    return t;
}

// Whether the colour image covers the tile's top-left pixel: only that pixel
// is tested, so a tile the image covers in part still gets a texture,
// clipped at the border. Image rows run from the top, mesh rows from the bottom.
static int tile_covered(int i, int j, int rows, int tile_w, int tile_h, int x0, int y0,
                        int colour_w, int colour_h, SDL_Rect *source) {
    int sx = x0 + i * tile_w, sy = y0 + (rows - 1 - j) * tile_h;
    *source = {(Sint16)sx, (Sint16)sy, (Uint16)tile_w, (Uint16)tile_h};
    return sx < colour_w && sy < colour_h;
}

// --- cutting ahead on a worker ---------------------------------------------

// Rows of one picture read so far, as a band of rows from its first tile row on.
typedef struct LayerBand {
    JpegRows file;
    Uint8 *rows; // height rows of width * channels bytes
    int height;  // the band's rows: a tile texture's height
} LayerBand;

static int min_int(int a, int b) {
    return a < b ? a : b;
}

// Opens a picture for reading in bands of height rows. 0 when the reader
// leaves it to the loader, or without memory.
static int band_open(LayerBand *band, const char *file, int height) {
    *band = {};
    if (!jpeg_rows_open(&band->file, file)) return 0;
    band->height = height;
    band->rows = (Uint8 *)malloc((size_t)band->file.width * band->file.channels * height);
    return band->rows != nullptr;
}

static void band_close(LayerBand *band) {
    jpeg_rows_close(&band->file);
    free(band->rows);
    band->rows = nullptr;
}

// Reads image rows up to row end (exclusive), keeping those from row first
// on in the band. 0 after a decoding error.
static int band_read(LayerBand *band, int first, int end) {
    JpegRows *f = &band->file;
    size_t row_bytes = (size_t)f->width * f->channels;
    end = min_int(end, f->height);
    while (f->rows_read < end) {
        int y = f->rows_read;
        const Uint8 *row = jpeg_rows_next(f);
        if (!row) return 0;
        if (y >= first && y - first < band->height)
            memcpy(band->rows + (size_t)(y - first) * row_bytes, row, row_bytes);
    }
    return 1;
}

// The band's pixel (x, y of the band) as colour: grey bytes stand for R = G = B.
static void band_colour_row(const LayerBand *band, int x, int y, int cols, Uint8 *dst) {
    int ch = band->file.channels;
    const Uint8 *src = band->rows + ((size_t)y * band->file.width + x) * ch;
    for (int k = 0; k < cols; k++, src += ch, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[ch == 3 ? 1 : 0];
        dst[2] = src[ch == 3 ? 2 : 0];
        dst[3] = 255;
    }
}

// The band's pixels as alpha, from their second byte as COMPOSE_ALPHA_FROM_1
// takes it (a grey byte for a greyscale picture).
static void band_alpha_row(const LayerBand *band, int x, int y, int cols, Uint8 *dst) {
    int ch = band->file.channels;
    const Uint8 *src = band->rows + ((size_t)y * band->file.width + x) * ch + (ch == 3 ? 1 : 0);
    for (int k = 0; k < cols; k++, src += ch, dst += 4)
        dst[3] = *src;
}

// Composes the band's part of the tile at picture point (sx, sy) into the
// scratch surface, clipped as surface_compose clips. The rows composed.
static int band_compose(const LayerBand *band, int sx, int sy, int tile_w, int tile_h,
                        SDL_Surface *scratch, int alpha) {
    const JpegRows *f = &band->file;
    if (sx >= f->width || sy >= f->height) return 0;
    int cols = min_int(min_int(tile_w, f->width - sx), scratch->w);
    int lines = min_int(min_int(tile_h, f->height - sy), scratch->h);
    for (int y = 0; y < lines; y++) {
        Uint8 *dst = (Uint8 *)scratch->pixels + (size_t)y * scratch->pitch;
        if (alpha)
            band_alpha_row(band, sx, y, cols, dst);
        else
            band_colour_row(band, sx, y, cols, dst);
    }
    return lines;
}

// Keeps a composed tile that can show in the cut's chunks. 0 without memory.
static int cut_keep_tile(LayerAheadCut *cut, int index, const SDL_Surface *scratch) {
    size_t bytes = (size_t)scratch->pitch * scratch->h;
    if (bytes > LAYER_CHUNK_BYTES) return 0;
    if (cut->chunk_count == 0 || cut->chunk_used + bytes > LAYER_CHUNK_BYTES) {
        int full = cut->chunk_count == LAYER_CHUNKS_MAX;
        void *chunk = full ? nullptr : pool_alloc(LAYER_CHUNK_BYTES);
        if (!chunk) return 0;
        cut->chunks[cut->chunk_count++] = chunk;
        cut->chunk_used = 0;
    }
    Uint8 *pixels = (Uint8 *)cut->chunks[cut->chunk_count - 1] + cut->chunk_used;
    memcpy(pixels, scratch->pixels, bytes);
    cut->tiles[index] = tex_surface_over(pixels, scratch->w, scratch->h);
    if (!cut->tiles[index]) return 0;
    cut->chunk_used += bytes;
    return 1;
}

// Frees the tiles a cut holds that no texture adopted. Its file name stays:
// the main thread reads it to find the cut while the worker may still run.
static void cut_release_tiles(LayerAheadCut *cut, int tile_count) {
    for (int k = 0; cut->tiles && k < tile_count; k++)
        SDL_FreeSurface(cut->tiles[k]);
    if (!cut->adopted)
        for (int k = 0; k < cut->chunk_count; k++)
            pool_free(cut->chunks[k], LAYER_CHUNK_BYTES);
    free(cut->tiles);
    free(cut->hooks);
    cut->tiles = nullptr;
    cut->hooks = nullptr;
    cut->chunk_count = 0;
    cut->chunk_used = 0;
    cut->adopted = 0;
}

// Frees all a cut holds that no texture adopted.
static void cut_release(LayerAheadCut *cut, int tile_count) {
    cut_release_tiles(cut, tile_count);
    free(cut->colour_file);
    *cut = {};
}

// Releases what a cut ahead holds and marks the entry free.
static void layer_ahead_drop(void *job) {
    LayerAhead *a = (LayerAhead *)job;
    for (int k = 0; k < a->count; k++)
        cut_release(&a->cut[k], a->cols * a->rows);
    free(a->alpha_file);
    *a = {};
}

// Composes tile row jr (counted from the picture's top) of every layer from
// the bands. 0 without memory.
static int layer_ahead_tile_row(LayerAhead *a, LayerBand *colour, LayerBand *alpha, int jr,
                                SDL_Surface *scratch) {
    int j = a->rows - 1 - jr, sy = a->y0 + jr * a->tile_h;
    for (int k = 0; k < a->count; k++) {
        LayerAheadCut *cut = &a->cut[k];
        for (int i = 0; i < a->cols; i++) {
            SDL_Rect source;
            if (!tile_covered(i, j, a->rows, a->tile_w, a->tile_h, a->x0, a->y0, cut->colour_w,
                              cut->colour_h, &source))
                continue;
            int sx = source.x, index = i + a->cols * j;
            surface_clear(scratch);
            cut->hooks[index] = band_compose(&colour[k], sx, sy, a->tile_w, a->tile_h, scratch, 0);
            if (alpha)
                cut->hooks[index] += band_compose(alpha, sx, sy, a->tile_w, a->tile_h, scratch, 1);
            if (tex_pixels_can_show(scratch) && !cut_keep_tile(cut, index, scratch)) return 0;
        }
    }
    return 1;
}

// On a worker: every picture of the cut read once, in step, a tile row's
// worth of rows at a time, each tile row composed as soon as it is in. Every
// row is read, so that a picture that fails anywhere fails here as it would
// in the loader, which is then left the whole cut.
static void layer_ahead_run(void *job) {
    LayerAhead *a = (LayerAhead *)job;
    int band_h = tex_pow2(a->tile_h), tiles = a->cols * a->rows;
    LayerBand colour[LAYER_GROUP_MAX] = {}, alpha = {};
    SDL_Surface *scratch = tile_scratch(a->tile_w, a->tile_h);
    int ok = scratch != nullptr;
    for (int k = 0; k < a->count && ok; k++) {
        LayerAheadCut *cut = &a->cut[k];
        ok = band_open(&colour[k], cut->colour_file, band_h);
        cut->colour_w = colour[k].file.width;
        cut->colour_h = colour[k].file.height;
        cut->tiles = (SDL_Surface **)calloc((size_t)tiles, sizeof *cut->tiles);
        cut->hooks = (int *)calloc((size_t)tiles, sizeof *cut->hooks);
        ok = ok && cut->tiles && cut->hooks;
    }
    if (ok && a->alpha_file) ok = band_open(&alpha, a->alpha_file, band_h);
    int tallest = 0;
    for (int k = 0; k < a->count; k++)
        tallest = colour[k].file.height > tallest ? colour[k].file.height : tallest;
    if (alpha.file.height > tallest) tallest = alpha.file.height;
    for (int jr = 0; ok && !eng_quit_requested(); jr++) {
        int first = a->y0 + jr * a->tile_h;
        int end = jr < a->rows ? first + band_h : tallest; // after the last tile row: the rest
        for (int k = 0; k < a->count && ok; k++)
            ok = band_read(&colour[k], first, end);
        if (ok && a->alpha_file) ok = band_read(&alpha, first, end);
        if (jr >= a->rows) break;
        if (ok) ok = layer_ahead_tile_row(a, colour, a->alpha_file ? &alpha : nullptr, jr, scratch);
    }
    for (int k = 0; k < a->count; k++)
        band_close(&colour[k]);
    band_close(&alpha);
    SDL_FreeSurface(scratch);
    if (!ok || eng_quit_requested()) {
        for (int k = 0; k < a->count; k++)
            cut_release_tiles(&a->cut[k], tiles);
        return; // left to the loader
    }
    a->outcome = LAYER_AHEAD_READY;
}

static int same_file(const char *a, const char *b) {
    return a == b || (a && b && strcmp(a, b) == 0);
}

int mesh_load_layers_ahead(const char *const *colour_files, int count, const char *alpha_file,
                           int tile_w, int tile_h, int x0, int y0, int cols, int rows) {
    // The rows are read from the top: a cut starting above or left of the
    // pictures is left to the loader.
    if (count < 1 || count > LAYER_GROUP_MAX || tile_w < 1 || tile_h < 1 || cols < 1 || rows < 1 ||
        x0 < 0 || y0 < 0)
        return 0;
    for (int k = 0; k < count; k++)
        if (!colour_files[k]) return 0;
    LayerAhead *a = nullptr;
    for (int k = 0; k < LAYER_AHEAD_CAPACITY && !a; k++)
        if (!layer_ahead[k].ticket) a = &layer_ahead[k];
    if (!a) return 0;
    *a = {};
    a->alpha_file = alpha_file ? strdup(alpha_file) : nullptr;
    int ok = a->alpha_file || !alpha_file;
    for (int k = 0; k < count; k++) {
        a->cut[k].colour_file = strdup(colour_files[k]);
        ok = ok && a->cut[k].colour_file;
    }
    a->count = count;
    a->tile_w = tile_w;
    a->tile_h = tile_h;
    a->x0 = x0;
    a->y0 = y0;
    a->cols = cols;
    a->rows = rows;
    if (ok) a->ticket = work_queue(layer_ahead_run, layer_ahead_drop, a);
    if (!a->ticket) layer_ahead_drop(a);
    return a->ticket != 0;
}

int mesh_load_layer_ahead(const char *colour_file, const char *alpha_file, int tile_w, int tile_h,
                          int x0, int y0, int cols, int rows) {
    return mesh_load_layers_ahead(&colour_file, 1, alpha_file, tile_w, tile_h, x0, y0, cols, rows);
}

// The layer cut ahead for exactly this call on this mesh and not yet taken,
// with its entry; null when none.
static LayerAheadCut *layer_ahead_find(int handle, const char *colour_file, const char *alpha_file,
                                       int tile_w, int tile_h, int x0, int y0, LayerAhead **entry) {
    const MeshRecord *m = mesh_record(handle);
    for (LayerAhead &a : layer_ahead)
        if (m && colour_file && a.ticket && a.cols == m->cols && a.rows == m->rows &&
            a.tile_w == tile_w && a.tile_h == tile_h && a.x0 == x0 && a.y0 == y0 &&
            same_file(a.alpha_file, alpha_file))
            for (int k = 0; k < a.count; k++)
                if (same_file(a.cut[k].colour_file, colour_file)) {
                    *entry = &a;
                    return &a.cut[k];
                }
    return nullptr;
}

// The loader's run with a layer cut ahead: the same ticks, outcome, tile
// words and hook calls, the tiles adopted instead of made. -1 when the worker
// left the layer to the loader.
static int layer_from_ahead(LayerAhead *a, LayerAheadCut *cut, int handle, int layer,
                            Uint32 fallback) {
    work_wait_kept(a->ticket); // ticks the loading screen while the layer is not ready
    // The cut is this call's alone from now on; the rest of the entry stays
    // for the other layers' calls, and what none takes goes in work_finish.
    char *taken = cut->colour_file;
    cut->colour_file = nullptr;
    if (a->outcome != LAYER_AHEAD_READY) {
        free(taken);
        return -1;
    }
    eng_loading_tick(); // around the colour image
    eng_loading_tick();
    if (a->alpha_file) eng_loading_tick();
    MeshRecord *m = mesh_record(handle);
    if (layer >= 0 && layer < m->layers) {
        for (int i = 0; i < m->cols; i++)
            for (int j = 0; j < m->rows; j++) {
                SDL_Rect source;
                Uint32 word = fallback;
                int index = i + m->cols * j;
                if (tile_covered(i, j, m->rows, a->tile_w, a->tile_h, a->x0, a->y0, cut->colour_w,
                                 cut->colour_h, &source)) {
                    // As cut_tile: a full table composes nothing, a tile
                    // that cannot show is composed and gets no texture.
                    int t = 0, composed = tex_find_free() != 0;
                    if (composed && cut->tiles[index]) {
                        t = tex_adopt(cut->tiles[index], layer_texture_flags);
                        cut->tiles[index] = nullptr;
                        cut->adopted += 1;
                    }
                    for (int row = 0; composed && row < cut->hooks[index]; row++)
                        eng_progress_hook();
                    word = (Uint32)t;
                }
                set_tile_window(m, i + m->cols * (j + m->rows * layer), word, 0, 0, 1, 1);
            }
        unit_grid(m, layer);
    }
    free(taken);
    return handle;
}

int mesh_load_layer(int handle, int layer, const char *colour_file, const char *alpha_file,
                    int tile_w, int tile_h, int x0, int y0, Uint32 fallback) {
    if (tile_w < 1 || tile_h < 1 || !names_live_mesh_or_new(handle)) return 0;
    if (eng_quit_requested()) return 0; // a layer cut ahead is left to work_finish
    LayerAhead *entry = nullptr;
    LayerAheadCut *cut =
        layer_ahead_find(handle, colour_file, alpha_file, tile_w, tile_h, x0, y0, &entry);
    int from_ahead = cut ? layer_from_ahead(entry, cut, handle, layer, fallback) : -1;
    if (from_ahead >= 0) return from_ahead;
    eng_loading_tick();
    SDL_Surface *colour = surface_load(colour_file);
    eng_loading_tick();
    SDL_Surface *alpha = NULL;
    if (alpha_file) {
        alpha = surface_load(alpha_file);
        eng_loading_tick();
        if (!alpha) {
            SDL_FreeSurface(colour);
            return 0;
        }
    }
    if (!colour) {
        SDL_FreeSurface(alpha);
        return 0;
    }
    if (handle < 1) handle = mesh_for_image(colour->w, colour->h, tile_w, tile_h);
    MeshRecord *m = mesh_record(handle);
    SDL_Surface *scratch = m ? tile_scratch(tile_w, tile_h) : nullptr;
    if (!scratch) {
        SDL_FreeSurface(colour);
        SDL_FreeSurface(alpha);
        return 0;
    }
    SDL_SetAlpha(colour, SDL_SRCALPHA, 255);

    if (layer >= 0 && layer < m->layers) {
        // A quit request stops the cutting part way, and fails the layer.
        for (int i = 0; i < m->cols && !eng_quit_requested(); i++) {
            for (int j = 0; j < m->rows; j++) {
                SDL_Rect source;
                Uint32 word = fallback;
                if (tile_covered(i, j, m->rows, tile_w, tile_h, x0, y0, colour->w, colour->h,
                                 &source))
                    word = (Uint32)cut_tile(colour, alpha, &source, scratch);
                set_tile_window(m, i + m->cols * (j + m->rows * layer), word, 0, 0, 1, 1);
            }
        }
        unit_grid(m, layer);
    }
    SDL_FreeSurface(scratch);
    SDL_FreeSurface(colour);
    SDL_FreeSurface(alpha);
    return eng_quit_requested() ? 0 : handle;
}

// Wall strength of every palette index: the smallest of the colour bytes and
// the alpha (0 for the key index), 0 for an index past the palette's end.
static void palette_strength(const SDL_PixelFormat *format, Uint8 out[256]) {
    const SDL_Palette *palette = format->palette;
    for (int i = 0; i < 256; i++) {
        if (!palette || i >= palette->ncolors) {
            out[i] = 0;
            continue;
        }
        const SDL_Color *c = &palette->colors[i];
        Uint8 v = c->r < c->g ? c->r : c->g;
        v = v < c->b ? v : c->b;
        out[i] = (Uint32)i == format->colorkey ? 0 : v;
    }
}

static inline Uint8 min_byte(Uint8 a, Uint8 b) {
    return a < b ? a : b;
}

// Fills one map row with the smallest byte of each pixel as surface_get_pixel
// packs it (three-byte pixels with alpha 255, two-byte ones with blue 128),
// reading the row directly instead of one call per pixel.
static void strength_row(const Uint8 *src, int bpp, const Uint8 palette[256], Uint8 *dst,
                         int count) {
    for (int x = 0; x < count; x++) {
        const Uint8 *p = src + x * bpp;
        switch (bpp) {
        case 1:
            dst[x] = palette[p[0]];
            break;
        case 2:
            dst[x] = min_byte(min_byte(p[0], p[1]), 128);
            break;
        case 3:
            dst[x] = min_byte(min_byte(p[0], p[1]), p[2]);
            break;
        case 4:
            dst[x] = min_byte(min_byte(p[0], p[1]), min_byte(p[2], p[3]));
            break;
        default:
            dst[x] = 0; // a pixel size the reader does not know reads as 0
        }
    }
}

// The image rows and columns of a picture laid at (x0, y0) that land inside
// a map of width by height: columns first_x..end_x - 1, rows first_y..end_y - 1.
typedef struct MapSpan {
    int first_x, first_y, end_x, end_y;
} MapSpan;

static MapSpan map_span(int x0, int y0, int image_w, int image_h, long long width,
                        long long height) {
    MapSpan s = {x0 < 0 ? -x0 : 0, y0 < 0 ? -y0 : 0, image_w, image_h};
    if ((long long)x0 + s.end_x > width) s.end_x = (int)(width - x0);
    if ((long long)y0 + s.end_y > height) s.end_y = (int)(height - y0);
    return s;
}

// A collision map read ahead on a worker for a later mesh_load_collision
// call with the same file and cut on a mesh of cols by rows tiles.
typedef struct CollisionAhead {
    char *file;
    int tile_w, tile_h, x0, y0, cols, rows;
    int ticket; // its job (work_ahead); 0 for a free entry
    // Written by the worker before the job counts as done.
    int outcome; // LAYER_AHEAD_UNAVAILABLE or LAYER_AHEAD_READY
    int image_w, image_h;
    Uint8 *map; // the mesh's whole map, from the page pool
} CollisionAhead;

enum { COLLISION_AHEAD_CAPACITY = 2 };

// Written by the main thread only, but for each entry's results.
static CollisionAhead collision_ahead[COLLISION_AHEAD_CAPACITY];

static size_t collision_bytes(const CollisionAhead *c) {
    return (size_t)c->cols * c->tile_w * (size_t)c->rows * c->tile_h;
}

static void collision_ahead_drop(void *job) {
    CollisionAhead *c = (CollisionAhead *)job;
    pool_free(c->map, collision_bytes(c));
    free(c->file);
    *c = {};
}

// On a worker: the picture read row by row into a fresh map, every row read
// so that a picture failing anywhere is left to the loader, which fails.
static void collision_ahead_run(void *job) {
    CollisionAhead *c = (CollisionAhead *)job;
    JpegRows f;
    if (!jpeg_rows_open(&f, c->file)) return;
    long long width = (long long)c->cols * c->tile_w, height = (long long)c->rows * c->tile_h;
    MapSpan span = map_span(c->x0, c->y0, f.width, f.height, width, height);
    Uint8 grey[256]; // a grey byte is its own strength
    for (int i = 0; i < 256; i++)
        grey[i] = (Uint8)i;
    c->map = (Uint8 *)pool_alloc(collision_bytes(c));
    int ok = c->map != nullptr;
    while (ok && f.rows_read < f.height) {
        int y = f.rows_read;
        const Uint8 *row = jpeg_rows_next(&f);
        ok = row != nullptr;
        if (ok && y >= span.first_y && y < span.end_y && span.first_x < span.end_x)
            strength_row(row + (size_t)span.first_x * f.channels, f.channels, grey,
                         c->map + (size_t)(c->y0 + y) * width + c->x0 + span.first_x,
                         span.end_x - span.first_x);
    }
    c->image_w = f.width;
    c->image_h = f.height;
    jpeg_rows_close(&f);
    if (!ok || eng_quit_requested()) {
        pool_free(c->map, collision_bytes(c));
        c->map = nullptr;
        return; // left to the loader
    }
    c->outcome = LAYER_AHEAD_READY;
}

int mesh_load_collision_ahead(const char *file, int tile_w, int tile_h, int x0, int y0, int cols,
                              int rows) {
    if (!file || tile_w < 1 || tile_h < 1 || cols < 1 || rows < 1) return 0;
    long long area = (long long)cols * tile_w * rows * tile_h;
    if ((long long)cols * tile_w > INT_MAX || (long long)rows * tile_h > INT_MAX || area > INT_MAX)
        return 0;
    CollisionAhead *c = nullptr;
    for (int k = 0; k < COLLISION_AHEAD_CAPACITY && !c; k++)
        if (!collision_ahead[k].ticket) c = &collision_ahead[k];
    if (!c) return 0;
    *c = {strdup(file), tile_w, tile_h, x0, y0, cols, rows, 0, 0, 0, 0, nullptr};
    if (c->file) c->ticket = work_queue(collision_ahead_run, collision_ahead_drop, c);
    if (!c->ticket) collision_ahead_drop(c);
    return c->ticket != 0;
}

// The loader's run with a map read ahead: the same ticks and map, the map
// adopted, or copied into the mesh's own map of the same size where the
// picture lands. -1 when the worker left it to the loader.
static int collision_from_ahead(CollisionAhead *c, int handle) {
    work_wait(c->ticket); // ticks the loading screen while the map is not ready
    MeshRecord *m = mesh_record(handle);
    if (c->outcome != LAYER_AHEAD_READY || eng_quit_requested()) {
        collision_ahead_drop(c);
        return -1;
    }
    eng_loading_tick(); // around the picture
    eng_loading_tick();
    int width = c->cols * c->tile_w, height = c->rows * c->tile_h;
    if (m->collision_width == width && m->collision_height == height && m->collision_map) {
        MapSpan span = map_span(c->x0, c->y0, c->image_w, c->image_h, width, height);
        for (int y = span.first_y; y < span.end_y && span.first_x < span.end_x; y++) {
            size_t at = (size_t)(c->y0 + y) * width + c->x0 + span.first_x;
            memcpy(m->collision_map + at, c->map + at, (size_t)(span.end_x - span.first_x));
        }
    } else {
        pool_free(m->collision_map, (size_t)m->collision_width * (size_t)m->collision_height);
        m->collision_map = c->map;
        m->collision_width = width;
        m->collision_height = height;
        c->map = nullptr;
    }
    collision_ahead_drop(c);
    return handle;
}

// The map read ahead for exactly this call on this mesh, or null.
static CollisionAhead *collision_ahead_find(int handle, const char *file, int tile_w, int tile_h,
                                            int x0, int y0) {
    const MeshRecord *m = mesh_record(handle);
    for (CollisionAhead &c : collision_ahead)
        if (m && file && c.ticket && c.cols == m->cols && c.rows == m->rows && c.tile_w == tile_w &&
            c.tile_h == tile_h && c.x0 == x0 && c.y0 == y0 && strcmp(c.file, file) == 0)
            return &c;
    return nullptr;
}

int mesh_load_collision(int handle, const char *file, int tile_w, int tile_h, int x0, int y0) {
    if (tile_w < 1 || tile_h < 1 || !names_live_mesh_or_new(handle)) return 0;
    CollisionAhead *ahead = collision_ahead_find(handle, file, tile_w, tile_h, x0, y0);
    int from_ahead = ahead ? collision_from_ahead(ahead, handle) : -1;
    if (from_ahead >= 0) return from_ahead;
    eng_loading_tick();
    SDL_Surface *image = surface_load(file);
    eng_loading_tick();
    if (!image) return 0;
    if (handle < 1) handle = mesh_for_image(image->w, image->h, tile_w, tile_h);
    MeshRecord *m = mesh_record(handle);
    // A mesh without tiles has no area to lay a map over.
    long long width = m ? (long long)m->cols * tile_w : 0;
    long long height = m ? (long long)m->rows * tile_h : 0;
    if (width * height < 1 || width * height > INT_MAX) {
        SDL_FreeSurface(image);
        return 0;
    }
    if (m->collision_width != width || m->collision_height != height || !m->collision_map) {
        // The new map is obtained before the old one goes, so a failure
        // leaves the mesh as it was. Samples no image pixel reaches read as
        // open water rather than whatever the memory held. A level's map
        // (8 MB) comes on large pages from the page pool.
        Uint8 *map = (Uint8 *)pool_alloc((size_t)(width * height));
        if (!map) {
            SDL_FreeSurface(image);
            return 0;
        }
        pool_free(m->collision_map, (size_t)m->collision_width * (size_t)m->collision_height);
        m->collision_map = map;
        m->collision_width = (int)width;
        m->collision_height = (int)height;
    }

    MapSpan span = map_span(x0, y0, image->w, image->h, width, height);
    if (span.first_x < span.end_x && span.first_y < span.end_y && SDL_LockSurface(image) == 0) {
        int bpp = image->format->BytesPerPixel;
        Uint8 palette[256] = {0};
        if (bpp == 1) palette_strength(image->format, palette);
        for (int y = span.first_y; y < span.end_y; y++) {
            const Uint8 *src = (const Uint8 *)image->pixels + (size_t)y * image->pitch;
            Uint8 *dst = m->collision_map + (size_t)(y0 + y) * m->collision_width + x0;
            strength_row(src + (size_t)span.first_x * bpp, bpp, palette, dst + span.first_x,
                         span.end_x - span.first_x);
        }
        SDL_UnlockSurface(image);
    }
    SDL_FreeSurface(image);
    return handle;
}

int mesh_tile_texture(int handle, int layer, int texture, int tile_w, int tile_h, int x0, int y0) {
    const TexRecord *t = tex_record(texture);
    if (!t || !t->surface) return 0; // no texture with an image
    if (tile_w < 1 || tile_h < 1 || !names_live_mesh_or_new(handle)) return 0;
    int tex_w = t->surface->w, tex_h = t->surface->h;
    if (handle < 1) handle = mesh_for_image(tex_w, tex_h, tile_w, tile_h);
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    if (layer < 0 || layer >= m->layers) return handle; // nothing to write, which is not a failure
    // Tiles from the origin's tile up to the last whole tile of the texture
    // get a window, starting at the origin and tile-sized.
    int end_i = tex_w / tile_w, end_j = tex_h / tile_h;
    int first_i = x0 > 0 ? x0 / tile_w : 0, first_j = y0 > 0 ? y0 / tile_h : 0;
    if (end_i > m->cols) end_i = m->cols;
    if (end_j > m->rows) end_j = m->rows;
    float du = (float)tile_w / (float)tex_w, dv = (float)tile_h / (float)tex_h;
    for (int i = first_i; i < end_i; i++)
        for (int j = first_j; j < end_j; j++) {
            float u = (float)(x0 + i * tile_w) / (float)tex_w;
            float v = (float)(y0 + (m->rows - 1 - j) * tile_h) / (float)tex_h;
            set_tile_window(m, i + m->cols * (j + m->rows * layer), (Uint32)texture, u, v, du, dv);
        }
    unit_grid(m, layer);
    return handle;
}

int sprite_create(int texture, const char *file, const char *alpha_file, int layers, int n, float x,
                  float y, float z) {
    if (n < 1) return 0; // checked first, so that no texture is made for nothing
    if (texture == -1) texture = tex_load(-1, file, alpha_file, 0, 0, 0);
    const TexRecord *t = tex_record(texture);
    // Refused before any mesh is made: no image, or fewer pixels than tiles.
    if (!t || !t->surface || t->surface->w / n < 1 || t->surface->h / n < 1) return 0;
    int m = mesh_create(-1, layers, n, n);
    // Layer 0 shows the whole image, one n-th of it per tile. If the mesh
    // could not be made, this makes a 1-layer one of its own.
    m = mesh_tile_texture(m, 0, texture, t->surface->w / n, t->surface->h / n, 0, 0);
    mesh_set_rect(m, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    return mesh_set_position(m, x, y, z);
}
