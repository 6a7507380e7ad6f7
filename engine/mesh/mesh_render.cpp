#include "engine/mesh/mesh_render.h"

#include "engine/camera/camera.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/texture_table_internal.h"

#include <GL/gl.h>
#include <string.h>

Uint32 blend_override;

enum {
    TILE_TEXTURE_MASK = 0x0000FFFF,
    TILE_LEVEL_MASK = 0x00FF0000,
    TILE_BLEND_MASK = 0x03000000,
    TILE_LEVEL_SHIFT = 16,
    TILE_BLEND_SHIFT = 24,
};

// The cull test keeps everything within one and a half times the view cone:
// it only has to be cheap and never drop a tile that shows, not be tight.
static const float CULL_MARGIN = 1.5f;

Uint32 tile_set_level(Uint32 word, int level) {
    return (word & ~(Uint32)TILE_LEVEL_MASK) | (((Uint32)level & 0xFF) << TILE_LEVEL_SHIFT);
}

Uint32 tile_set_blend(Uint32 word, int mode) {
    // Accepts the mode as 0..3 or already shifted into bits 24-25.
    Uint32 m = (Uint32)mode;
    return (word & ~(Uint32)TILE_BLEND_MASK) | ((m << TILE_BLEND_SHIFT) & TILE_BLEND_MASK) |
           (m & TILE_BLEND_MASK);
}

Uint32 tile_apply_blend(Uint32 word) {
    static const GLenum factors[4][2] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, // BLEND_ALPHA
        {GL_ONE, GL_ZERO},                      // BLEND_REPLACE
        {GL_SRC_ALPHA, GL_ONE},                 // BLEND_ADD
        {GL_ZERO, GL_SRC_COLOR},                // BLEND_MULTIPLY
    };
    int mode = (word >> TILE_BLEND_SHIFT) & 3;
    glBlendFunc(factors[mode][0], factors[mode][1]);
    return word;
}

// Texture coordinates are pulled in by half a texel when textures repeat, so
// that a tile's edge does not filter in the opposite edge of its texture.
static float texture_inset(int texture) {
    if (tex_clamp) return 0.0f;
    const TexRecord *t = tex_record(texture);
    return t ? t->half_texel : 0.0f;
}

int cam_quad_visible(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                     float z2, float x3, float y3, float z3) {
    const float xs[4] = {x0, x1, x2, x3}, ys[4] = {y0, y1, y2, y3}, zs[4] = {z0, z1, z2, z3};
    if (z0 > cull_z && z1 > cull_z && z2 > cull_z && z3 > cull_z)
        return 0; // wholly behind the camera
    int left = 0, right = 0, below = 0, above = 0;
    for (int i = 0; i < 4; i++) {
        float d = cull_z - zs[i];
        float w = d * cull_tan_x * CULL_MARGIN, h = d * cull_tan_y * CULL_MARGIN;
        left += xs[i] < cull_x - w;
        right += xs[i] > cull_x + w;
        below += ys[i] < cull_y - h;
        above += ys[i] > cull_y + h;
    }
    return !(left == 4 || right == 4 || below == 4 || above == 4);
}

// Draws one tile of a live mesh whose indices the caller has checked.
static int draw_tile(const MeshRecord *m, int layer, int col, int row, const float p0[3],
                     const float p1[3], const float p2[3], const float p3[3]) {
    int base = m->cols * m->rows * layer;
    int self = base + col + m->cols * row;
    Uint32 word = m->tiles[self];
    int texture = (int)(word & TILE_TEXTURE_MASK);
    if (!texture) return 0;

    // Colours and levels come from the corner tiles, wrapping around the grid,
    // so neighbouring tiles share them and the surface looks continuous.
    int next_col = col + 1 == m->cols ? 0 : col + 1;
    int next_row = row + 1 == m->rows ? 0 : row + 1;
    const int corner[4] = {
        base + col + m->cols * row,           // c0: bottom-left
        base + next_col + m->cols * row,      // c1: bottom-right
        base + col + m->cols * next_row,      // c2: top-left
        base + next_col + m->cols * next_row, // c3: top-right
    };
    float inset = texture_inset(texture);

    tile_apply_blend(word | blend_override);
    // The test comes before the bind, so tiles off screen cost no GL copy.
    if (!cam_quad_visible(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0],
                          p3[1], p3[2]))
        return 0;
    tex_bind(texture);

    float u = m->tex_u[self], v = m->tex_v[self];
    float u0 = u + inset, u1 = u + m->tex_du[self] - inset;
    float v_top = v + inset, v_bottom = v + m->tex_dv[self] - inset;
    // Strip order: bottom-left, bottom-right, top-left, top-right.
    const float *pos[4] = {p0, p1, p3, p2};
    const float s[4] = {u0, u1, u0, u1}, t[4] = {v_bottom, v_bottom, v_top, v_top};
    const float *off = m->colour_offset;
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < 4; i++) {
        int c = corner[i];
        float level = (float)((m->tiles[c] & TILE_LEVEL_MASK) >> TILE_LEVEL_SHIFT);
        glColor4f(off[0] + m->colour_r[c], off[1] + m->colour_g[c], off[2] + m->colour_b[c],
                  off[3] + m->colour_a[c]);
        glTexCoord2f(s[i], t[i]);
        glVertex3f(pos[i][0], pos[i][1], pos[i][2] + level * m->level_step);
    }
    glEnd();
    return 1;
}

int mesh_draw_tile(int mesh, int layer, int col, int row, const float p0[3], const float p1[3],
                   const float p2[3], const float p3[3]) {
    const MeshRecord *m = mesh_record(mesh);
    if (!m || !p0 || !p1 || !p2 || !p3) return 0;
    if (layer < 0 || layer >= m->layers || col < 0 || col >= m->cols || row < 0 || row >= m->rows)
        return 0;
    return draw_tile(m, layer, col, row, p0, p1, p2, p3);
}

// Layer selector of the draw calls: -1 for all, else one existing layer.
static int draws_layer(int selector, int layer) {
    return selector == -1 || selector == layer;
}

// Point (j, k) of the flat patch spread bilinearly over the placement quad.
static void patch_point(const MeshRecord *m, int j, int k, float out[3]) {
    const MeshVec3 *K = m->corner;
    float a = (float)j / (float)m->cols, b = (float)k / (float)m->rows;
    float bx = K[0].x + (K[1].x - K[0].x) * a, tx = K[3].x + (K[2].x - K[3].x) * a;
    float by = K[0].y + (K[1].y - K[0].y) * a, ty = K[3].y + (K[2].y - K[3].y) * a;
    float bz = K[0].z + (K[1].z - K[0].z) * a, tz = K[3].z + (K[2].z - K[3].z) * a;
    out[0] = bx + (tx - bx) * b + m->position.x;
    out[1] = by + (ty - by) * b + m->position.y;
    out[2] = bz + (tz - bz) * b + m->position.z;
}

int mesh_draw(int mesh, int layer) {
    const MeshRecord *m = mesh_record(mesh);
    if (!m) return 0;
    for (int l = 0; l < m->layers; l++) {
        if (!draws_layer(layer, l)) continue;
        for (int col = 0; col < m->cols; col++) {
            // A tile's top edge is the bottom edge of the tile above it.
            float v00[3], v10[3], v11[3], v01[3];
            patch_point(m, col, 0, v00);
            patch_point(m, col + 1, 0, v10);
            for (int row = 0; row < m->rows; row++) {
                patch_point(m, col + 1, row + 1, v11);
                patch_point(m, col, row + 1, v01);
                draw_tile(m, l, col, row, v00, v10, v11, v01);
                memcpy(v00, v01, sizeof v00);
                memcpy(v10, v11, sizeof v10);
            }
        }
    }
    return 1;
}

int mesh_draw_deformed(int mesh, int layer) {
    const MeshRecord *m = mesh_record(mesh);
    if (!m) return 0;
    int w = m->cols + 1, per_layer = (m->cols + 1) * (m->rows + 1);
    const MeshVec3 p = m->position;
    for (int l = 0; l < m->layers; l++) {
        if (!draws_layer(layer, l)) continue;
        const float *xs = m->vertex_x + l * per_layer, *ys = m->vertex_y + l * per_layer;
        for (int col = 0; col < m->cols; col++) {
            for (int row = 0; row < m->rows; row++) {
                int i = col + w * row; // vertex at the tile's bottom-left
                // Every corner shares the mesh's depth.
                float v00[3] = {xs[i] + p.x, ys[i] + p.y, p.z};
                float v10[3] = {xs[i + 1] + p.x, ys[i + 1] + p.y, p.z};
                float v11[3] = {xs[i + w + 1] + p.x, ys[i + w + 1] + p.y, p.z};
                float v01[3] = {xs[i + w] + p.x, ys[i + w] + p.y, p.z};
                draw_tile(m, l, col, row, v00, v10, v11, v01);
            }
        }
    }
    return m->layers;
}

// One textured quad; refresh drops the GL copy of a plain word first.
static int draw_quad(Uint32 word, float x, float y, float z, float half_width, float half_height,
                     float r, float g, float b, float a, int refresh) {
    if (word < 1) return 0;
    int texture = (int)(word & TILE_TEXTURE_MASK);
    float inset = texture_inset(texture);
    tile_apply_blend(word);
    // With blend mode 0 the word is the bare handle: its GL copy is dropped
    // and rebuilt by the bind, so pixels just written to the RAM surface show.
    // Any other mode puts the word past the handle range and nothing is dropped.
    if (refresh) tex_release_gl((int)word);
    tex_bind(texture);
    const float xs[4] = {x - half_width, x + half_width, x - half_width, x + half_width};
    const float ys[4] = {y - half_height, y - half_height, y + half_height, y + half_height};
    const float s[4] = {inset, 1 - inset, inset, 1 - inset};
    const float t[4] = {1 - inset, 1 - inset, inset, inset};
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < 4; i++) {
        glColor4f(r, g, b, a);
        glTexCoord2f(s[i], t[i]);
        glVertex3f(xs[i], ys[i], z);
    }
    glEnd();
    return 1;
}

int tex_draw_quad(Uint32 word, float x, float y, float z, float half_width, float half_height,
                  float r, float g, float b, float a) {
    return draw_quad(word, x, y, z, half_width, half_height, r, g, b, a, 1);
}

int tex_draw_quad_kept(Uint32 word, float x, float y, float z, float half_width, float half_height,
                       float r, float g, float b, float a) {
    return draw_quad(word, x, y, z, half_width, half_height, r, g, b, a, 0);
}
