// Surfaces as the loaders use them: decoding image files, the pixel copy
// that converts any source depth into RGBA, pixel reading and clearing.
#pragma once

#include <SDL.h>

// Composition modes: what a 3-byte source pixel writes.
enum {
    COMPOSE_COLOUR = 0,       // colour and alpha
    COMPOSE_ALPHA_FROM_0 = 1, // alpha from source byte 0, colour untouched
    COMPOSE_ALPHA_FROM_1 = 2, // alpha from source byte 1
    COMPOSE_ALPHA_FROM_2 = 4, // alpha from source byte 2
};

// Decodes an image file, its type taken from the content; null when it is
// missing or cannot be decoded, when its header declares more pixels than
// the loaders decode (image_header.h), and once a quit has been requested;
// SDL's error then says why. When the path was queued with
// surface_load_ahead, its decoding is handed over instead, waiting for it if
// need be; a failure there, and its reason, is this call's. A path queued n
// times is decoded once and serves its next n loads, each with a reference
// of its own (SDL_FreeSurface drops one).
SDL_Surface *surface_load(const char *path);
// Decodes an image file now, on any thread, whatever was queued ahead; null
// when it is missing or cannot be decoded, and once a quit has been requested.
SDL_Surface *surface_decode(const char *path);
// Decodes an image file ahead on a worker thread (work_ahead) for a later
// surface_load of the same path; a path already queued is not decoded again.
// 1 when queued, 0 when the later call is to decode the file itself.
int surface_load_ahead(const char *path);
// Whether a file is decoded: not once the game is quitting, so loading stops
// early, nor when its header declares a picture larger than the loaders
// decode. 0 with SDL's error saying why when it is not. The file's reader is
// left where it was.
int surface_may_decode(SDL_RWops *file);
// Copies src_rect of src to dst at dst_point, clipped to both (a null rect is
// the whole source, a null point the origin). 0, or -1 when a surface cannot
// be locked.
int surface_compose(SDL_Surface *src, const SDL_Rect *src_rect, SDL_Surface *dst,
                    const SDL_Rect *dst_point, int mode);
// The same copy without the progress hook, for worker threads: the number of
// rows copied (the hook calls surface_compose would have made), or -1 when a
// surface cannot be locked.
int surface_compose_rows(SDL_Surface *src, const SDL_Rect *src_rect, SDL_Surface *dst,
                         const SDL_Rect *dst_point, int mode);
// The pixel at (x, y) packed as R | G << 8 | B << 16 | A << 24; the default
// outside the surface, 0 for a missing surface.
Uint32 surface_get_pixel(SDL_Surface *surface, int x, int y, Uint32 fallback);
// Sets every pixel byte to 0. 0, or the lock's failure result (-1 for null).
int surface_clear(SDL_Surface *surface);
