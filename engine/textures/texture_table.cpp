#include "engine/textures/texture_table_internal.h"

#include "engine/core/page_pool.h"
#include "engine/textures/surface.h"

enum {
    TEX_MAX_SIDE = 4096,
    TEX_FIRST_HANDLE = 1, // slot 0 is never handed out: 0 means "no texture"
};
// Bytes R, G, B, A in memory, whatever the machine's byte order.
static const Uint32 TEX_MASK_R = 0x000000FF, TEX_MASK_G = 0x0000FF00, TEX_MASK_B = 0x00FF0000,
                    TEX_MASK_A = 0xFF000000;
static_assert(TEX_CAPACITY - 1 <= 0xFFFF, "handles fit the 16 texture bits of a tile word");

static TexRecord tex_table[TEX_CAPACITY];
// Slots are only ever freed all at once by tex_reset_table, so every slot
// below tex_first_free is in use: the scan for a free slot starts there.
static int tex_first_free = TEX_FIRST_HANDLE;
// Highest slot ever claimed since the last reset; the sweep stops there.
static int tex_high_water;

int tex_current;
const int tex_idle_reset = 10;
const int tex_idle_limit = -10;
GLint tex_min_filter = GL_LINEAR;
GLint tex_mag_filter = GL_LINEAR;
int tex_clamp;

static int tex_in_range(int handle) {
    return handle >= TEX_FIRST_HANDLE && handle < TEX_CAPACITY;
}

TexRecord *tex_record(int handle) {
    if (!tex_in_range(handle)) return nullptr;
    TexRecord *record = &tex_table[handle];
    if (record->flags == 0) // free slot
        return nullptr;
    return record;
}

SDL_Surface *tex_surface(int handle) {
    const TexRecord *record = tex_record(handle);
    return record && (record->flags & TEX_IN_RAM) ? record->surface : nullptr;
}

void tex_reset_table(void) {
    for (int i = 0; i < TEX_CAPACITY; i++) {
        tex_table[i].flags = 0;
        tex_table[i].surface = nullptr;
        tex_table[i].gl_name = 0;
    }
    tex_first_free = TEX_FIRST_HANDLE;
    tex_high_water = 0;
}

int tex_pixels_can_show(const SDL_Surface *surface) {
    const Uint8 *row = (const Uint8 *)surface->pixels;
    for (int y = 0; y < surface->h; y++, row += surface->pitch)
        for (int x = 0; x < surface->w; x++)
            if (row[x * 4 + 3] > TEX_ALPHA_HIDDEN) return 1;
    return 0;
}

int tex_find_free(void) {
    for (int i = tex_first_free; i < TEX_CAPACITY; i++) {
        if (tex_table[i].flags == 0) {
            tex_first_free = i;
            return i;
        }
    }
    tex_first_free = TEX_CAPACITY;
    return 0;
}

int tex_pow2(int n) {
    if (n >= TEX_MAX_SIDE) return TEX_MAX_SIDE;
    int side = TEX_MAX_SIDE / 2;
    while (side >= 2 && n < side)
        side /= 2;
    return side; // 1 for anything below 2
}

SDL_Surface *tex_surface_over(void *pixels, int width, int height) {
    return SDL_CreateRGBSurfaceFrom(pixels, width, height, 32, width * 4, TEX_MASK_R, TEX_MASK_G,
                                    TEX_MASK_B, TEX_MASK_A);
}

static size_t tex_surface_bytes(int width, int height) {
    return (size_t)width * (size_t)height * 4;
}

// Large surfaces get pixel memory of their own on large pages: a 1024 x 1024
// picture then costs two page faults at first touch instead of a thousand.
static SDL_Surface *tex_new_surface(int width, int height) {
    size_t bytes = tex_surface_bytes(width, height);
    if (bytes < POOL_LARGE_BYTES)
        return SDL_CreateRGBSurface(0, width, height, 32, TEX_MASK_R, TEX_MASK_G, TEX_MASK_B,
                                    TEX_MASK_A);
    void *pixels = pool_alloc(bytes);
    SDL_Surface *surface = pixels ? tex_surface_over(pixels, width, height) : nullptr;
    if (!surface) pool_free(pixels, bytes);
    return surface;
}

static void tex_free_surface(SDL_Surface *surface) {
    if (tex_surface_bytes(surface->w, surface->h) >= POOL_LARGE_BYTES)
        pool_free(surface->pixels, tex_surface_bytes(surface->w, surface->h));
    SDL_FreeSurface(surface);
}

// Puts a RAM surface into the lowest free slot as a new texture; the slot,
// or 0 when the table is full.
static int tex_claim(SDL_Surface *surface, int flags) {
    int slot = tex_find_free();
    if (!slot) return 0;
    TexRecord *record = &tex_table[slot];
    record->flags = (Uint32)flags | TEX_IN_RAM;
    record->surface = surface;
    record->gl_name = 0;
    record->idle_frames = 0;
    float half_w = 0.5f / (float)surface->w;
    float half_h = 0.5f / (float)surface->h;
    record->half_texel = half_w > half_h ? half_w : half_h;
    if (slot > tex_high_water) tex_high_water = slot;
    return slot;
}

int tex_create(int width, int height, int flags) {
    SDL_Surface *surface = tex_new_surface(tex_pow2(width), tex_pow2(height));
    if (!surface) return 0;
    int slot = tex_claim(surface, flags);
    if (!slot) {
        tex_free_surface(surface);
        return 0;
    }
    surface_clear(surface); // a surface that will not lock is simply left as SDL made it
    return slot;
}

int tex_adopt(SDL_Surface *surface, int flags) {
    return surface ? tex_claim(surface, flags) : 0;
}

int tex_check(int handle) {
    if (handle == -1) return -1;
    if (!tex_in_range(handle)) return 0;
    if (tex_table[handle].flags & (TEX_IN_RAM | TEX_IN_GL)) return handle;
    return -1; // free slot
}

static void tex_set_wrap(void) {
    GLint wrap = tex_clamp ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

int tex_upload(int handle) {
    TexRecord *record = tex_record(handle);
    if (!record) return 0;
    record->idle_frames = tex_idle_reset;
    if (!(record->flags & TEX_IN_RAM)) return 0;
    SDL_Surface *surface = record->surface;
    if (SDL_LockSurface(surface) != 0) return 0;
    // RAM surfaces are tightly packed: width * 4 bytes per row.
    if (record->flags & TEX_IN_GL) {
        glBindTexture(GL_TEXTURE_2D, record->gl_name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surface->w, surface->h, GL_RGBA, GL_UNSIGNED_BYTE,
                        surface->pixels);
        tex_set_wrap();
        SDL_UnlockSurface(surface);
        return handle;
    }
    glGenTextures(1, &record->gl_name);
    glBindTexture(GL_TEXTURE_2D, record->gl_name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->w, surface->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 surface->pixels);
    SDL_UnlockSurface(surface);
    int nearest = record->flags & TEX_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : tex_min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : tex_mag_filter);
    tex_set_wrap();
    record->flags |= TEX_IN_GL;
    return handle;
}

int tex_reload(int handle) {
    return tex_upload(handle);
}

int tex_download(int handle) {
    TexRecord *record = tex_record(handle);
    if (!record || !(record->flags & TEX_IN_GL)) return 0;
    glBindTexture(GL_TEXTURE_2D, record->gl_name);
    if (!(record->flags & TEX_IN_RAM)) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        SDL_Surface *surface = tex_new_surface(width, height);
        if (!surface) return 0;
        record->surface = surface;
        record->flags |= TEX_IN_RAM;
    }
    SDL_Surface *surface = record->surface;
    if (SDL_LockSurface(surface) != 0) return 0;
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
    SDL_UnlockSurface(surface);
    return handle;
}

int tex_bind(int handle) {
    if (!tex_in_range(handle)) {
        glDisable(GL_TEXTURE_2D); // 0 asks for untextured drawing
        return 0;
    }
    glEnable(GL_TEXTURE_2D);
    TexRecord *record = tex_record(handle);
    if (record && (record->flags & TEX_IN_GL)) {
        record->idle_frames = tex_idle_reset;
        glBindTexture(GL_TEXTURE_2D, record->gl_name);
        tex_current = handle;
        return handle;
    }
    tex_current = tex_upload(handle); // sets the idle counter itself
    return tex_current;
}

void tex_unbind(void) {
    tex_current = 0;
    glDisable(GL_TEXTURE_2D);
}

int tex_release_gl(int handle) {
    TexRecord *record = tex_record(handle);
    // Without a RAM surface nothing would be left to rebuild the GL copy from.
    if (!record || !(record->flags & TEX_IN_RAM) || !(record->flags & TEX_IN_GL)) return 0;
    if (handle == tex_current) tex_unbind();
    glDeleteTextures(1, &record->gl_name);
    record->flags &= ~(Uint32)TEX_IN_GL;
    return handle;
}

void tex_age_all(void) {
    for (int handle = TEX_FIRST_HANDLE; handle <= tex_high_water; handle++) {
        TexRecord *record = &tex_table[handle];
        if (!(record->flags & TEX_IN_GL)) continue;
        int old = record->idle_frames;
        record->idle_frames = old - 1;
        if (old < tex_idle_limit) tex_release_gl(handle);
    }
}
