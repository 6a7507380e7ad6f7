// The texture table: every image the engine draws, named by a handle, with a
// RAM surface and a lazily made, automatically released OpenGL copy.
#pragma once

#include <SDL.h>
#include <GL/gl.h>

enum {
    TEX_CAPACITY = 65536, // slot 0 is never handed out: handles run 1..65535
    TEX_IN_RAM = 1,       // the RAM surface exists
    TEX_IN_GL = 2,        // the GL copy exists
    TEX_NEAREST = 8,      // the GL copy uses nearest-neighbour filtering
};

// The engine's alpha test passes a fragment whose alpha is above
// TEX_ALPHA_REF, so a texel whose alpha byte is TEX_ALPHA_HIDDEN or less
// never shows (25 / 255 = 0.098, 26 / 255 = 0.102).
static const float TEX_ALPHA_REF = 0.1f;
enum { TEX_ALPHA_HIDDEN = 25 };

extern int tex_current;          // handle last bound by tex_bind, 0 for none
extern const int tex_idle_reset; // 10
extern const int tex_idle_limit; // -10
extern GLint tex_min_filter;     // filters of new GL copies without TEX_NEAREST
extern GLint tex_mag_filter;
extern int tex_clamp; // 0: GL_REPEAT and half-texel inset; nonzero: GL_CLAMP, no inset

// The RAM surface of a texture (32-bit, bytes R, G, B, A); null for a bad
// handle or a texture without one.
SDL_Surface *tex_surface(int handle);

// 1 when some pixel of a RAM surface (32-bit, bytes R, G, B, A) has an alpha
// above TEX_ALPHA_HIDDEN, so that drawing it can show anything; 0 otherwise.
int tex_pixels_can_show(const SDL_Surface *surface);
int tex_find_free(void); // lowest free slot, 0 when full
int tex_pow2(int n);     // largest power of two not above n, clamped to 1..4096
// A blank (transparent black) texture of tex_pow2 sides; 0 on failure.
int tex_create(int width, int height, int flags);
// -1 for -1 or a free slot, 0 outside 1..65535, else the handle.
int tex_check(int handle);
int tex_upload(int handle);   // builds or refreshes the GL copy; 0 on failure
int tex_reload(int handle);   // same as tex_upload
int tex_download(int handle); // GL copy into the RAM surface; 0 on failure
// 0 for a bad handle; outside 1..65535 it also turns texturing off.
int tex_bind(int handle);
void tex_unbind(void);
int tex_release_gl(
    int handle);        // drops the GL copy of a texture that has a RAM surface; 0 otherwise
void tex_age_all(void); // the per-frame idle sweep
