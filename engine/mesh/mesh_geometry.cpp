/*
 * Places a mesh by a four-corner quad, and reads or moves its layer-0 vertex grid. mesh_set_quad
 * stores the quad's centre as the position and each corner relative to it, then resets the grid to
 * a small rectangle about the origin. mesh_extent measures the grid, mesh_bounds shrinks that box,
 * and mesh_pin_vertex offsets from the shrunk box's centre. A mesh with no layers keeps its grid
 * untouched in every function here.
 */
#include "engine/mesh/mesh_geometry.h"

#include "engine/mesh/mesh_table_internal.h"

// The box every bounds computation starts from, before any vertex widens it.
static const float BOUNDS_START = 999999.875f;
// mesh_bounds reports the solid core of a body: its box shrunk about the centre.
static const float BOUNDS_CORE = 0.6f;

int mesh_set_quad(int handle, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                  float y2, float z2, float x3, float y3, float z3) {
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    MeshVec3 c[4] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    // The position is the mean of the four corners: corners at x 0, 2, 2, 0 give position.x 1 and
    // corner x values -1, 1, 1, -1.
    m->position.x = (x0 + x1 + x2 + x3) * 0.25f;
    m->position.y = (y0 + y1 + y2 + y3) * 0.25f;
    m->position.z = (z0 + z1 + z2 + z3) * 0.25f;
    for (int i = 0; i < 4; i++) {
        m->corner[i].x = c[i].x - m->position.x;
        m->corner[i].y = c[i].y - m->position.y;
        m->corner[i].z = c[i].z - m->position.z;
    }
    if (m->layers < 1) return handle; // no grid yet: only the quad is stored
    // The start shape is a small rectangle about the origin, independent of the
    // quad: a body unfolds from it to its lattice under relaxation.
    float sx = 1.0f / (float)(m->cols + 1), sy = 1.0f / (float)(m->rows + 1);
    for (int r = 0; r <= m->rows; r++) {
        for (int col = 0; col <= m->cols; col++) {
            int i = col + (m->cols + 1) * r;
            // Column col lands at (col / cols - 0.5) * sx: with cols 2, sx is 1/3 and x runs -1/6,
            // 0, 1/6.
            m->vertex_x[i] = ((float)col / (float)m->cols - 0.5f) * sx;
            m->vertex_y[i] = ((float)r / (float)m->rows - 0.5f) * sy;
        }
    }
    return handle;
}

int mesh_set_rect(int handle, float x0, float y0, float x1, float y1, float z) {
    return mesh_set_quad(handle, x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z);
}

int mesh_extent(int handle, float *min_x, float *max_x, float *min_y, float *max_y) {
    MeshRecord *m = mesh_record(handle);
    if (!m || m->layers < 1) return 0; // a mesh without a grid has nothing to measure
    // Starting from the inverted box lets the first vertex set all four limits.
    float lx = BOUNDS_START, hx = -BOUNDS_START, ly = BOUNDS_START, hy = -BOUNDS_START;
    int n = (m->cols + 1) * (m->rows + 1);
    for (int i = 0; i < n; i++) {
        float x = m->vertex_x[i], y = m->vertex_y[i];
        if (x < lx) lx = x;
        if (x > hx) hx = x;
        if (y < ly) ly = y;
        if (y > hy) hy = y;
    }
    *min_x = lx;
    *max_x = hx;
    *min_y = ly;
    *max_y = hy;
    return 1;
}

int mesh_bounds(int handle, float *min_x, float *max_x, float *min_y, float *max_y) {
    float lx, hx, ly, hy;
    if (!mesh_extent(handle, &lx, &hx, &ly, &hy)) return 0;
    float cx = (lx + hx) * 0.5f, cy = (ly + hy) * 0.5f;
    // Each side moves towards the centre to 60 percent of its distance: an extent of 0..10 gives
    // 2..8.
    if (min_x) *min_x = cx - (cx - lx) * BOUNDS_CORE;
    if (max_x) *max_x = cx + (hx - cx) * BOUNDS_CORE;
    if (min_y) *min_y = cy - (cy - ly) * BOUNDS_CORE;
    if (max_y) *max_y = cy + (hy - cy) * BOUNDS_CORE;
    return 1;
}

int mesh_pin_vertex(int handle, int col, int row, float x, float y, int relative) {
    float lx = 0, hx = 0, ly = 0, hy = 0;
    // Only a relative pin needs the bounds; an absolute one goes on to mesh_set_vertex without
    // them.
    if (relative && !mesh_bounds(handle, &lx, &hx, &ly, &hy)) return 0;
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    // A negative index counts back from cols or rows, then clamps into range: with cols 4, -1
    // gives 3 and -9 gives 0.
    if (col < 0) col += m->cols;
    if (row < 0) row += m->rows;
    col = col < 0 ? 0 : (col > m->cols ? m->cols : col);
    row = row < 0 ? 0 : (row > m->rows ? m->rows : row);
    if (relative) {
        x += (lx + hx) * 0.5f;
        y += (ly + hy) * 0.5f;
    }
    return mesh_set_vertex(handle, 0, col, row, x, y);
}

int mesh_fit(int handle, float x, float y, float width, float height) {
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    if (m->layers < 1) return m->cols;
    for (int col = 0; col <= m->cols; col++) {
        // Column col sits at x + col / cols * width, so columns 0 and cols fall on the rectangle's
        // two edges.
        float vx = x + ((float)col / (float)m->cols) * width;
        for (int r = 0; r <= m->rows; r++) {
            int i = col + (m->cols + 1) * r;
            m->vertex_x[i] = vx;
            m->vertex_y[i] = y + ((float)r / (float)m->rows) * height;
        }
    }
    return m->cols;
}

int mesh_translate(int handle, float dx, float dy) {
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    // A mesh with no layers has no grid to move, yet still reports its column count.
    if (m->layers < 1) return m->cols;
    int n = (m->cols + 1) * (m->rows + 1);
    for (int i = 0; i < n; i++) {
        m->vertex_x[i] += dx;
        m->vertex_y[i] += dy;
    }
    return m->cols;
}
