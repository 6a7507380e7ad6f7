#include "engine/mesh/mesh_layers.h"

#include "engine/core/loading.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/image_loading.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"

#include <limits.h>
#include <stdlib.h>

int layer_texture_flags = TEX_NEAREST;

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
static int cut_tile(SDL_Surface *colour, SDL_Surface *alpha, int sx, int sy, int tile_w,
                    int tile_h) {
    int t = tex_create(tile_w, tile_h, layer_texture_flags);
    const TexRecord *record = tex_record(t);
    if (!record) return 0;
    SDL_Rect src = {(Sint16)sx, (Sint16)sy, (Uint16)tile_w, (Uint16)tile_h};
    SDL_Rect origin = {0, 0, 0, 0};
    surface_compose(colour, &src, record->surface, &origin, COMPOSE_COLOUR);
    if (alpha) surface_compose(alpha, &src, record->surface, &origin, COMPOSE_ALPHA_FROM_1);
    return t;
}

int mesh_load_layer(int handle, int layer, const char *colour_file, const char *alpha_file,
                    int tile_w, int tile_h, int x0, int y0, Uint32 fallback) {
    if (tile_w < 1 || tile_h < 1 || !names_live_mesh_or_new(handle)) return 0;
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
        for (int i = 0; i < m->cols; i++) {
            for (int j = 0; j < m->rows; j++) {
                // Image rows run from the top, mesh rows from the bottom.
                int sx = x0 + i * tile_w, sy = y0 + (m->rows - 1 - j) * tile_h;
                // Only the tile's top-left pixel is tested: a tile the image
                // covers in part still gets a texture, clipped at the border.
                Uint32 word = fallback;
                if (sx < colour->w && sy < colour->h)
                    word = (Uint32)cut_tile(colour, alpha, sx, sy, tile_w, tile_h);
                set_tile_window(m, i + m->cols * (j + m->rows * layer), word, 0, 0, 1, 1);
            }
        }
        unit_grid(m, layer);
    }
    SDL_FreeSurface(colour);
    SDL_FreeSurface(alpha);
    return handle;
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
        Uint8 *map = (Uint8 *)calloc((size_t)(width * height), 1);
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
