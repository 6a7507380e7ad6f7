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
