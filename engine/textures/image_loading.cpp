// Image files into textures: decoding with SDL_image, then a pixel copy into
// the texture's RGBA RAM surface, optionally followed by a separate alpha image.
#include "engine/textures/image_loading.h"

#include "engine/core/loading.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"

static SDL_Surface *image_decode(const char *path) {
    eng_loading_tick();
    SDL_Surface *image = surface_load(path);
    eng_loading_tick();
    return image;
}

// Composes one decoded image into the texture surface between two ticks.
static void image_compose(SDL_Surface *image, const SDL_Rect *src_rect, SDL_Surface *target,
                          const SDL_Rect *dst_point, int mode) {
    eng_loading_tick();
    surface_compose(image, src_rect, target, dst_point, mode);
    eng_loading_tick();
}

int tex_load_ex(int handle, const char *path, const char *alpha_path, int sx, int sy, int width,
                int height, int dx, int dy, int flags) {
    if (handle != -1 && (handle < 1 || handle >= TEX_CAPACITY)) return 0;
    SDL_Surface *image = image_decode(path);
    if (!image) return 0;

    if (handle == -1) {
        eng_loading_tick();
        handle = tex_create(image->w, image->h, flags);
        eng_loading_tick();
    }
    TexRecord *texture = handle > 0 ? tex_record(handle) : nullptr;
    if (!texture || !(texture->flags & TEX_IN_RAM) || !texture->surface) {
        SDL_FreeSurface(image);
        return 0;
    }
    SDL_Surface *target = texture->surface;
    if (width < 0) width = target->w;
    if (height < 0) height = target->h;

    // The SDL_Rect layout: signed 16-bit corner, unsigned 16-bit size.
    SDL_Rect src_rect = {(Sint16)sx, (Sint16)sy, (Uint16)width, (Uint16)height};
    SDL_Rect dst_point = {(Sint16)dx, (Sint16)dy, 0, 0};
    image_compose(image, &src_rect, target, &dst_point, COMPOSE_COLOUR);
    SDL_FreeSurface(image);

    if (alpha_path) {
        // A missing or undecodable alpha image is skipped silently.
        SDL_Surface *alpha = image_decode(alpha_path);
        if (alpha) {
            image_compose(alpha, &src_rect, target, &dst_point, COMPOSE_ALPHA_FROM_1);
            SDL_FreeSurface(alpha);
        }
    }
    return handle;
}

int tex_load(int handle, const char *path, const char *alpha_path, int sx, int sy, int flags) {
    return tex_load_ex(handle, path, alpha_path, sx, sy, -1, -1, 0, 0, flags);
}
