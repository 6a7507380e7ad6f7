// Drawing meshes and single textured quads in OpenGL immediate mode.
#pragma once

#include <SDL.h>

enum {
    BLEND_ALPHA = 0x00000000,
    BLEND_REPLACE = 0x01000000,
    BLEND_ADD = 0x02000000,
    BLEND_MULTIPLY = 0x03000000,
};

// ORed into every tile word before its blend mode is applied (not for quads).
extern Uint32 blend_override;

// The word with its level byte replaced by level & 0xFF; cannot fail.
Uint32 tile_set_level(Uint32 word, int level);
// The word with its blend mode replaced; mode as 0..3 or already in place as
// BLEND_REPLACE..BLEND_MULTIPLY. Cannot fail.
Uint32 tile_set_blend(Uint32 word, int mode);
// Sets the GL blend function of the word's mode; returns the word.
Uint32 tile_apply_blend(Uint32 word);
// Draws one tile with corners BL, BR, TR, TL. 1 if drawn, 0 if not.
int mesh_draw_tile(int mesh, int layer, int col, int row, const float p0[3], const float p1[3],
                   const float p2[3], const float p3[3]);
// The layer (-1: all) as the flat patch of the placement quad. 0 for a bad mesh.
int mesh_draw(int mesh, int layer);
// The layer (-1: all) from the vertex grid. The mesh's layer count, or 0.
int mesh_draw_deformed(int mesh, int layer);
// 0 when the quad lies wholly outside the last applied camera's widened view.
int cam_quad_visible(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                     float z2, float x3, float y3, float z3);
// One textured quad centred on (x, y) at depth z. A plain word (blend mode
// 0) first rebuilds the texture's GL copy from its RAM surface. 1, or 0 for a
// word below 1.
int tex_draw_quad(Uint32 word, float x, float y, float z, float half_width, float half_height,
                  float r, float g, float b, float a);
// The same quad drawn from the GL copy as it stands, whatever the word: for
// pictures whose RAM surface has not changed since their last upload.
int tex_draw_quad_kept(Uint32 word, float x, float y, float z, float half_width, float half_height,
                       float r, float g, float b, float a);
