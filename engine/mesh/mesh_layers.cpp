#include "engine/mesh/mesh_layers.h"

#include "engine/core/loading.h"
#include "engine/core/quit_request.h"
#include "engine/core/work_ahead.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/image_loading.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

int layer_texture_flags = TEX_NEAREST;

enum { LAYER_AHEAD_CAPACITY = 8 }; // layers cut ahead and not yet loaded

// What a worker made of a layer cut ahead.
enum {
    LAYER_AHEAD_UNAVAILABLE = 0, // no memory for it: the loader cuts the layer itself
    LAYER_AHEAD_FAILED,          // an image would not load: the loader fails as it would
    LAYER_AHEAD_READY,
};

// One covered tile of a layer cut ahead.
typedef struct LayerAheadTile {
    SDL_Surface *surface; // its texture's RAM surface, over the layer's block
    int rows;             // rows composed into it: progress hook calls the loader owes
} LayerAheadTile;

// The image work of one later mesh_load_layer call, done on a worker: both
// images decoded and every covered tile composed into a surface of its own,
// all in one block of memory, so that the loader only adopts the surfaces.
typedef struct LayerAhead {
    char *colour_file, *alpha_file; // the call's files, copied; alpha may be null
    int tile_w, tile_h, x0, y0;     // the call's cut
    int cols, rows;                 // the size of the mesh it is for
    int ticket;                     // its job (work_ahead); 0 for a free entry
    // Written by the worker before the job counts as done.
    int outcome; // LAYER_AHEAD_UNAVAILABLE..LAYER_AHEAD_READY
    int colour_w, colour_h;
    int tile_count;        // covered tiles, in the loader's order
    LayerAheadTile *tiles; // tile_count of them
    void *block;           // the tiles' pixels
    size_t block_bytes;
    int adopted; // tiles the loader made textures of, which then own the block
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

// One tile texture: the rectangle of the colour image, and of the alpha image
// for the alpha channel. 0 when no texture could be made.
static int cut_tile(SDL_Surface *colour, SDL_Surface *alpha, const SDL_Rect *source, int tile_w,
                    int tile_h) {
    int t = tex_create(tile_w, tile_h, layer_texture_flags);
    const TexRecord *record = tex_record(t);
    if (!record) return 0;
    SDL_Rect origin = {0, 0, 0, 0};
    surface_compose(colour, source, record->surface, &origin, COMPOSE_COLOUR);
    if (alpha) surface_compose(alpha, source, record->surface, &origin, COMPOSE_ALPHA_FROM_1);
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

// Composes one image into every tile of a layer cut ahead, adding up the
// rows each copy took.
static void layer_ahead_compose(LayerAhead *a, SDL_Surface *image, int mode) {
    SDL_Rect origin = {0, 0, 0, 0};
    int k = 0;
    for (int i = 0; i < a->cols; i++)
        for (int j = 0; j < a->rows; j++) {
            SDL_Rect source;
            if (!tile_covered(i, j, a->rows, a->tile_w, a->tile_h, a->x0, a->y0, a->colour_w,
                              a->colour_h, &source))
                continue;
            LayerAheadTile *tile = &a->tiles[k++];
            int rows = surface_compose_rows(image, &source, tile->surface, &origin, mode);
            if (rows > 0) tile->rows += rows;
        }
}

// Frees the tiles of a layer cut ahead that no texture adopted, and the
// block unless textures own it.
static void layer_ahead_release(LayerAhead *a) {
    for (int k = 0; k < a->tile_count; k++)
        SDL_FreeSurface(a->tiles[k].surface);
    if (!a->adopted) surface_block_free(a->block, a->block_bytes);
    free(a->tiles);
    a->tiles = nullptr;
    a->tile_count = 0;
    a->block = nullptr;
}

// Releases what a layer cut ahead holds and marks the entry free.
static void layer_ahead_drop(void *job) {
    LayerAhead *a = (LayerAhead *)job;
    layer_ahead_release(a);
    free(a->colour_file);
    free(a->alpha_file);
    *a = {};
}

// On a worker: the colour image into every covered tile, then the alpha
// image, each freed as soon as it is composed.
static void layer_ahead_run(void *job) {
    LayerAhead *a = (LayerAhead *)job;
    SDL_Surface *colour = surface_decode(a->colour_file);
    if (!colour) {
        a->outcome = LAYER_AHEAD_FAILED;
        return;
    }
    SDL_SetAlpha(colour, SDL_SRCALPHA, 255);
    a->colour_w = colour->w;
    a->colour_h = colour->h;
    int count = 0;
    for (int i = 0; i < a->cols; i++)
        for (int j = 0; j < a->rows; j++) {
            SDL_Rect source;
            count += tile_covered(i, j, a->rows, a->tile_w, a->tile_h, a->x0, a->y0, colour->w,
                                  colour->h, &source);
        }
    int w = tex_pow2(a->tile_w), h = tex_pow2(a->tile_h);
    size_t tile_bytes = (size_t)w * (size_t)h * 4;
    a->block_bytes = tile_bytes * (size_t)count;
    a->block = count ? surface_block_alloc(a->block_bytes) : nullptr;
    a->tiles = (LayerAheadTile *)calloc((size_t)count + 1, sizeof *a->tiles);
    for (; a->tiles && a->block && a->tile_count < count; a->tile_count++) {
        LayerAheadTile *tile = &a->tiles[a->tile_count];
        tile->surface = tex_surface_over((Uint8 *)a->block + tile_bytes * a->tile_count, w, h);
        if (!tile->surface) break;
    }
    if (a->tile_count < count) { // out of memory: left to the loader
        layer_ahead_release(a);
        SDL_FreeSurface(colour);
        return;
    }
    layer_ahead_compose(a, colour, COMPOSE_COLOUR);
    SDL_FreeSurface(colour);
    if (a->alpha_file) {
        SDL_Surface *alpha = surface_decode(a->alpha_file);
        if (!alpha) {
            layer_ahead_release(a);
            a->outcome = LAYER_AHEAD_FAILED;
            return;
        }
        layer_ahead_compose(a, alpha, COMPOSE_ALPHA_FROM_1);
        SDL_FreeSurface(alpha);
    }
    a->outcome = LAYER_AHEAD_READY;
}

static int same_file(const char *a, const char *b) {
    return a == b || (a && b && strcmp(a, b) == 0);
}

int mesh_load_layer_ahead(const char *colour_file, const char *alpha_file, int tile_w, int tile_h,
                          int x0, int y0, int cols, int rows) {
    if (!colour_file || tile_w < 1 || tile_h < 1 || cols < 1 || rows < 1) return 0;
    LayerAhead *a = nullptr;
    for (int k = 0; k < LAYER_AHEAD_CAPACITY && !a; k++)
        if (!layer_ahead[k].ticket) a = &layer_ahead[k];
    if (!a) return 0;
    *a = {};
    a->colour_file = strdup(colour_file);
    a->alpha_file = alpha_file ? strdup(alpha_file) : nullptr;
    a->tile_w = tile_w;
    a->tile_h = tile_h;
    a->x0 = x0;
    a->y0 = y0;
    a->cols = cols;
    a->rows = rows;
    if (a->colour_file && (a->alpha_file || !alpha_file))
        a->ticket = work_queue(layer_ahead_run, layer_ahead_drop, a);
    if (!a->ticket) layer_ahead_drop(a);
    return a->ticket != 0;
}

// The earliest layer cut ahead for exactly this call on this mesh, or null.
static LayerAhead *layer_ahead_find(int handle, const char *colour_file, const char *alpha_file,
                                    int tile_w, int tile_h, int x0, int y0) {
    const MeshRecord *m = mesh_record(handle);
    LayerAhead *found = nullptr;
    for (LayerAhead &a : layer_ahead)
        if (m && a.ticket && a.cols == m->cols && a.rows == m->rows && a.tile_w == tile_w &&
            a.tile_h == tile_h && a.x0 == x0 && a.y0 == y0 &&
            same_file(a.colour_file, colour_file) && same_file(a.alpha_file, alpha_file) &&
            (!found || a.ticket < found->ticket))
            found = &a;
    return found;
}

// The loader's run with a layer cut ahead: the same ticks, outcome, tile
// words and hook calls, the tiles adopted instead of made. -1 when the worker
// left the layer to the loader.
static int layer_from_ahead(LayerAhead *a, int handle, int layer, Uint32 fallback) {
    work_wait(a->ticket); // ticks the loading screen while the layer is not ready
    if (a->outcome == LAYER_AHEAD_UNAVAILABLE) {
        layer_ahead_drop(a);
        return -1;
    }
    eng_loading_tick(); // around the colour image
    eng_loading_tick();
    if (a->alpha_file) eng_loading_tick();
    if (a->outcome == LAYER_AHEAD_FAILED) {
        layer_ahead_drop(a);
        return 0;
    }
    MeshRecord *m = mesh_record(handle);
    if (layer >= 0 && layer < m->layers) {
        int k = 0;
        for (int i = 0; i < m->cols; i++)
            for (int j = 0; j < m->rows; j++) {
                SDL_Rect source;
                Uint32 word = fallback;
                if (tile_covered(i, j, m->rows, a->tile_w, a->tile_h, a->x0, a->y0, a->colour_w,
                                 a->colour_h, &source)) {
                    LayerAheadTile *tile = &a->tiles[k++];
                    int t = tex_adopt(tile->surface, layer_texture_flags);
                    if (t) {
                        tile->surface = nullptr;
                        a->adopted += 1;
                        for (int row = 0; row < tile->rows; row++)
                            eng_progress_hook();
                    }
                    word = (Uint32)t;
                }
                set_tile_window(m, i + m->cols * (j + m->rows * layer), word, 0, 0, 1, 1);
            }
        unit_grid(m, layer);
    }
    layer_ahead_drop(a);
    return handle;
}

int mesh_load_layer(int handle, int layer, const char *colour_file, const char *alpha_file,
                    int tile_w, int tile_h, int x0, int y0, Uint32 fallback) {
    if (tile_w < 1 || tile_h < 1 || !names_live_mesh_or_new(handle)) return 0;
    if (eng_quit_requested()) return 0; // a layer cut ahead is left to work_finish
    LayerAhead *ahead = layer_ahead_find(handle, colour_file, alpha_file, tile_w, tile_h, x0, y0);
    int from_ahead = ahead ? layer_from_ahead(ahead, handle, layer, fallback) : -1;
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
    if (!m) {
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
                    word = (Uint32)cut_tile(colour, alpha, &source, tile_w, tile_h);
                set_tile_window(m, i + m->cols * (j + m->rows * layer), word, 0, 0, 1, 1);
            }
        }
        unit_grid(m, layer);
    }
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

// A cleared collision map. A level's map (8 MB) sits on large pages where
// the system offers them, which makes its first touch cost a few page faults
// instead of thousands. Freed with free().
static Uint8 *map_alloc(size_t bytes) {
    const size_t large = (size_t)2 << 20;
    if (bytes < large) return (Uint8 *)calloc(bytes, 1);
    void *map = nullptr;
    if (posix_memalign(&map, large, bytes) != 0) return nullptr;
    madvise(map, bytes, MADV_HUGEPAGE); // a hint: plain pages serve as well
    memset(map, 0, bytes);
    return (Uint8 *)map;
}

int mesh_load_collision(int handle, const char *file, int tile_w, int tile_h, int x0, int y0) {
    if (tile_w < 1 || tile_h < 1 || !names_live_mesh_or_new(handle)) return 0;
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
        // open water rather than whatever the memory held.
        Uint8 *map = map_alloc((size_t)(width * height));
        if (!map) {
            SDL_FreeSurface(image);
            return 0;
        }
        free(m->collision_map);
        m->collision_map = map;
        m->collision_width = (int)width;
        m->collision_height = (int)height;
    }

    // The image rows and columns that land inside the map.
    int first_x = x0 < 0 ? -x0 : 0, first_y = y0 < 0 ? -y0 : 0;
    int end_x = image->w, end_y = image->h;
    if ((long long)x0 + end_x > width) end_x = (int)(width - x0);
    if ((long long)y0 + end_y > height) end_y = (int)(height - y0);
    if (first_x < end_x && first_y < end_y && SDL_LockSurface(image) == 0) {
        int bpp = image->format->BytesPerPixel;
        Uint8 palette[256] = {0};
        if (bpp == 1) palette_strength(image->format, palette);
        for (int y = first_y; y < end_y; y++) {
            const Uint8 *src = (const Uint8 *)image->pixels + (size_t)y * image->pitch;
            Uint8 *dst = m->collision_map + (size_t)(y0 + y) * m->collision_width + x0;
            strength_row(src + (size_t)first_x * bpp, bpp, palette, dst + first_x, end_x - first_x);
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
