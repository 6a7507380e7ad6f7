// The texture table's records, for the engine's own modules (and its tests):
// loaders, drawing and text reach into a record by handle; the game does not.
#pragma once

#include "engine/textures/texture_table.h"

typedef struct TexRecord {
    Uint32 flags;         // 0: the slot is free
    SDL_Surface *surface; // 32-bit, bytes R, G, B, A; power-of-two sides 1..4096
    GLuint gl_name;       // valid while TEX_IN_GL is set
    float half_texel;     // max(0.5 / width, 0.5 / height): the drawing inset
    int idle_frames;      // reset on every use, counted down by the idle sweep
} TexRecord;

// The record of a slot in use; null for a handle outside 1..65535 or a free slot.
TexRecord *tex_record(int handle);
// Marks every slot free (engine start-up). Frees nothing.
void tex_reset_table(void);
// A RAM surface as the table keeps them (32-bit, bytes R, G, B, A, rows of
// width * 4 bytes) over pixel memory that the caller provides and keeps for
// as long as the surface lives. Null on failure. Safe on any thread.
SDL_Surface *tex_surface_over(void *pixels, int width, int height);
// A new texture whose RAM surface is the given one (tex_surface_over's kind,
// power-of-two sides 1..4096), pixels as they are; the table owns the surface
// from then on. The handle, or 0 when the table is full (the surface stays
// the caller's).
int tex_adopt(SDL_Surface *surface, int flags);
