#include "engine/mesh/mesh_deform.h"

#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"

#include <math.h>
#include <string.h>

// All constants are per game step (about 30 a second), not per second.
static const float STEER_ACCEL = 0.0005f; // velocity added per held steering key
static const float VELOCITY_DAMPING = 1.0f / 1.03f;
static const float VELOCITY_LIMIT = 0.00001f; // the body's own speed, before drift
static const float WALL_PROBE_LIMIT = 0.3f;   // a probe above this brakes its axis
static const float WALL_BRAKE = 1.0f / 1.4f;
static const float WALL_PUSH = 0.005f;       // centre shift per unit of wall strength
static const float WALL_SQUEEZE = 0.5f;      // a vertex deep in a wall moves halfway in
static const float OUTSIDE_IS_WALL = 1.0f;   // the default of every probe of the step
static const float DIAGONAL_SOFTNESS = 1.9f; // diagonal neighbours are pulled less

// Squash offsets: the trailing side of a steered body moves further than the
// leading side, so the body flattens along its direction of travel.
static const float SQUASH_UP_UPPER = 0.0013f;
static const float SQUASH_UP_LOWER = 0.0025f;
static const float SQUASH_DOWN_UPPER = 0.0025f;
static const float SQUASH_DOWN_SIDE = 0.002f;
static const float SQUASH_DOWN_BOTTOM = 0.0013f;
static const float SQUASH_LEADING = 0.0013f;
static const float SQUASH_TRAILING = 0.0025f;

// The collision value of a record (null: none) at (x, y). The comparisons run
// on the float cell position so that a degenerate quad (NaN) falls to the
// default instead of converting an unrepresentable value; for every finite
// position they accept exactly the truncated indices inside the map.
static float sample_record(const MeshRecord *c, float x, float y, float fallback) {
    if (!c || !c->collision_map) return fallback;
    const MeshVec3 *k = c->corner;
    if (x < k[0].x || x > k[1].x || y < k[0].y || y > k[3].y) return fallback;
    float fx = (x - k[0].x) / (k[1].x - k[0].x) * (float)c->collision_width;
    float fy = (y - k[0].y) / (k[3].y - k[0].y) * (float)c->collision_height;
    if (!(fx >= 0.0f && fx < (float)c->collision_width && fy >= 0.0f &&
          fy < (float)c->collision_height))
        return fallback;
    int ix = (int)fx, iy = (int)fy;
    if (ix >= c->collision_width || iy >= c->collision_height)
        return fallback; // float rounding at the very edge of a wide map
    // Map row 0 is the top of the mesh; mesh y grows upwards.
    return c->collision_map[ix + c->collision_width * (c->collision_height - 1 - iy)] / 256.0f;
}

float mesh_sample(int collision_mesh, float x, float y, float fallback) {
    return sample_record(mesh_record(collision_mesh), x, y, fallback);
}

// Pulls a neighbour part of the way (m) towards its target, x before y.
static inline void pull(float *xs, float *ys, int i, float tx, float ty, float m) {
    xs[i] = (1.0f - m) * xs[i] + m * tx;
    ys[i] = (1.0f - m) * ys[i] + m * ty;
}

// The edge vector from g to a neighbour, scaled to the rest length.
static inline void rest_edge(const float *xs, const float *ys, int g, int n, float rest, float *ex,
                             float *ey) {
    *ex = xs[n] - xs[g];
    *ey = ys[n] - ys[g];
    float len = sqrtf(*ex * *ex + *ey * *ey) / rest;
    if (len > 0.0f) {
        *ex /= len;
        *ey /= len;
    }
}

// Selector of mesh_relax: a layer >= 0, every layer (-1), or layer 0 (-2).
static int selects_layer(int selector, int layer) {
    if (selector >= 0) return layer == selector;
    return selector == -1 || (selector == -2 && layer == 0);
}

static inline float clamp_speed(float v) {
    return v < -VELOCITY_LIMIT ? -VELOCITY_LIMIT : (v > VELOCITY_LIMIT ? VELOCITY_LIMIT : v);
}

int mesh_relax(int handle, int selector, float stiffness, float rest) {
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    int cols = m->cols, rows = m->rows, w1 = cols + 1;
    int per_layer = (cols + 1) * (rows + 1);
    // Both live across rows and layers: visits alternate between the front and
    // the back of the grid, front visits pulling by 1 - s, back visits by s.
    int front = 0;
    float w = stiffness;
    for (int l = 0; l < m->layers; l++) {
        if (!selects_layer(selector, l)) continue;
        float *xs = m->vertex_x + l * per_layer, *ys = m->vertex_y + l * per_layer;
        for (int j = 1; j < cols; j++) {
            for (int k = 1; k < rows; k++) {
                front = !front;
                w = 1.0f - w;
                // (j, k) and its mirror (cols - j, rows - k) are both interior
                // for every j in 1..cols-1 and k in 1..rows-1.
                int gc = front ? j : cols - j, gr = front ? k : rows - k;
                int g = gc + w1 * gr;
                int L = g - 1, R = g + 1, D = g - w1, U = g + w1;
                float lx, ly, rx, ry, dx, dy, ux, uy;
                rest_edge(xs, ys, g, L, rest, &lx, &ly);
                rest_edge(xs, ys, g, R, rest, &rx, &ry);
                rest_edge(xs, ys, g, D, rest, &dx, &dy);
                rest_edge(xs, ys, g, U, rest, &ux, &uy);
                float ax = (lx - rx) / 2.0f, ay = (ly - ry) / 2.0f;
                float bx = (dx - ux) / 2.0f, by = (dy - uy) / 2.0f;
                // p points towards the left neighbour, q at right angles to it
                // towards the lower one.
                float px = (ax + by) / 2.0f, py = (ay - bx) / 2.0f;
                float qx = -py, qy = px;
                float gx = xs[g], gy = ys[g], wd = w / DIAGONAL_SOFTNESS;
                pull(xs, ys, L, gx + px, gy + py, w);
                pull(xs, ys, R, gx - px, gy - py, w);
                pull(xs, ys, D, gx + qx, gy + qy, w);
                pull(xs, ys, U, gx - qx, gy - qy, w);
                pull(xs, ys, D - 1, gx + px + qx, gy + py + qy, wd);
                pull(xs, ys, D + 1, gx - px + qx, gy - py + qy, wd);
                pull(xs, ys, U - 1, gx + px - qx, gy + py - qy, wd);
                pull(xs, ys, U + 1, gx - px - qx, gy - py - qy, wd);
            }
        }
    }
    if (selector == -2) {
        for (int l = 1; l < m->layers; l++) {
            memcpy(m->vertex_x + l * per_layer, m->vertex_x, (size_t)per_layer * sizeof(float));
            memcpy(m->vertex_y + l * per_layer, m->vertex_y, (size_t)per_layer * sizeof(float));
        }
    }
    return 1;
}

static inline float probe(const MeshRecord *c, float x, float y) {
    return sample_record(c, x, y, OUTSIDE_IS_WALL);
}

int mesh_deform(int handle, int collision_mesh, int up, int down, int left, int right, float *vx,
                float *vy, float drift_x, float drift_y, float stiffness, float rest) {
    MeshRecord *m = mesh_record(handle);
    if (!m || m->layers < 1 || !vx || !vy)
        return 0; // nothing to step: no grid, or nowhere to keep the velocity
    const MeshRecord *c = mesh_record(collision_mesh);
    float *xs = m->vertex_x, *ys = m->vertex_y; // layer 0 starts each array

    float lx, hx, ly, hy;
    mesh_extent(handle, &lx, &hx, &ly, &hy);
    float cx = (lx + hx) * 0.5f, cy = (ly + hy) * 0.5f;
    float hw = (hx - lx) * 0.5f, hh = (hy - ly) * 0.5f;

    if (up) *vy += STEER_ACCEL;
    if (down) *vy -= STEER_ACCEL;
    if (left) *vx -= STEER_ACCEL;
    if (right) *vx += STEER_ACCEL;
    *vx *= VELOCITY_DAMPING;
    *vy *= VELOCITY_DAMPING;

    // Columns outer, rows inner: the caller's velocity is clamped and drifted
    // at every vertex, so each vertex sees the value the previous one left.
    for (int col = 0; col <= m->cols; col++) {
        for (int r = 0; r <= m->rows; r++) {
            int i = col + (m->cols + 1) * r;
            float rx = xs[i] - cx, ry = ys[i] - cy;
            float ex = 0.0f, ey = 0.0f;
            int upper = ry > 0.0f;
            int side = fabsf(ry) < fabsf(rx);
            int right_half = rx > 0.0f;
            if (up) ey += upper ? SQUASH_UP_UPPER : SQUASH_UP_LOWER;
            if (down)
                ey -= upper ? SQUASH_DOWN_UPPER : (side ? SQUASH_DOWN_SIDE : SQUASH_DOWN_BOTTOM);
            if (left) ex -= right_half ? SQUASH_TRAILING : SQUASH_LEADING;
            if (right) ex += right_half ? SQUASH_LEADING : SQUASH_TRAILING;
            *vx = clamp_speed(*vx) + drift_x;
            *vy = clamp_speed(*vy) + drift_y;
            xs[i] = rx + *vx + ex + cx;
            ys[i] = ry + *vy + ey + cy;
        }
    }

    // Probes at the edge midpoints of the box from before the move; outside the
    // map, or without a map, every probe reads as wall.
    if (probe(c, cx - hw, cy) > WALL_PROBE_LIMIT) *vx *= WALL_BRAKE;
    if (probe(c, cx + hw, cy) > WALL_PROBE_LIMIT) *vx *= WALL_BRAKE;
    if (probe(c, cx, cy - hh) > WALL_PROBE_LIMIT) *vy *= WALL_BRAKE;
    if (probe(c, cx, cy + hh) > WALL_PROBE_LIMIT) *vy *= WALL_BRAKE;

    // Each push probes from the centre as moved by the pushes before it.
    float ox = cx, oy = cy;
    cx += WALL_PUSH * probe(c, cx - hw, cy);
    cx -= WALL_PUSH * probe(c, cx + hw, cy);
    cy += WALL_PUSH * probe(c, cx, cy - hh);
    cy -= WALL_PUSH * probe(c, cx, cy + hh);

    for (int col = 0; col <= m->cols; col++) {
        for (int r = 0; r <= m->rows; r++) {
            int i = col + (m->cols + 1) * r;
            float keep = 1.0f - WALL_SQUEEZE * probe(c, xs[i], ys[i]);
            xs[i] = (xs[i] - ox) * keep + cx;
            ys[i] = (ys[i] - oy) * keep + cy;
        }
    }

    mesh_relax(handle, -2, stiffness, rest);
    return 1;
}
