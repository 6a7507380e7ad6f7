#include "engine/mesh/mesh_table_internal.h"

#include "engine/core/page_pool.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

// Slot 0 is never handed out so that handle 0 can mean "none".
static MeshRecord mesh_table[MESH_CAPACITY];
static_assert(MESH_CAPACITY == 256, "mesh handles run 1..255");

// The eleven per-layer arrays of a record, in one place so that creation,
// resizing and release treat them alike.
enum { MESH_TILE_ARRAYS = 9, MESH_VERTEX_ARRAYS = 2 };

typedef struct MeshArrays {
    void *tile[MESH_TILE_ARRAYS];     // tiles, then the window and colour floats
    void *vertex[MESH_VERTEX_ARRAYS]; // vertex_x, vertex_y
} MeshArrays;

static MeshArrays arrays_of(const MeshRecord *m) {
    MeshArrays a = {{m->tiles, m->tex_u, m->tex_v, m->tex_du, m->tex_dv, m->colour_r, m->colour_g,
                     m->colour_b, m->colour_a},
                    {m->vertex_x, m->vertex_y}};
    return a;
}

static void store_arrays(MeshRecord *m, const MeshArrays *a) {
    m->tiles = (Uint32 *)a->tile[0];
    m->tex_u = (float *)a->tile[1];
    m->tex_v = (float *)a->tile[2];
    m->tex_du = (float *)a->tile[3];
    m->tex_dv = (float *)a->tile[4];
    m->colour_r = (float *)a->tile[5];
    m->colour_g = (float *)a->tile[6];
    m->colour_b = (float *)a->tile[7];
    m->colour_a = (float *)a->tile[8];
    m->vertex_x = (float *)a->vertex[0];
    m->vertex_y = (float *)a->vertex[1];
}

static void free_arrays(MeshArrays *a) {
    for (int i = 0; i < MESH_TILE_ARRAYS; i++)
        free(a->tile[i]);
    for (int i = 0; i < MESH_VERTEX_ARRAYS; i++)
        free(a->vertex[i]);
}

// Every tile array holds 4-byte entries, so one entry size serves all of them.
static_assert(sizeof(Uint32) == sizeof(float), "tile words and floats share one entry size");

MeshRecord *mesh_record(int handle) {
    if (handle < 1 || handle >= MESH_CAPACITY) return NULL; // slot 0 and anything past the table
    MeshRecord *m = &mesh_table[handle];
    if (!(m->in_use & 1)) return NULL; // the slot is free
    return m;
}

int mesh_clear_table(void) {
    for (int h = 1; h < MESH_CAPACITY; h++)
        mesh_table[h].in_use = 0;
    return 1;
}

int mesh_find_free(void) {
    for (int h = 1; h < MESH_CAPACITY; h++)
        if (mesh_table[h].in_use == 0) return h;
    return 0;
}

int mesh_alloc(void) {
    int h = mesh_find_free();
    if (!h) return 0;
    MeshRecord *m = &mesh_table[h];
    // A slot freed by mesh_clear_table may still hold the arrays of its
    // earlier mesh: release them here rather than lose them.
    MeshArrays old = arrays_of(m);
    free_arrays(&old);
    pool_free(m->collision_map, (size_t)m->collision_width * (size_t)m->collision_height);
    memset(m, 0, sizeof *m);
    m->in_use = 1;
    m->level_step = 0.01f;
    return h;
}

// Entry counts above INT_MAX cannot be addressed by the int index formulas.
static int entry_count(long long a, long long b, long long c) {
    long long n = a * b * c;
    return n > INT_MAX ? 0 : (int)n;
}

int mesh_create(int handle, int layers, int cols, int rows) {
    if (handle == -1) handle = mesh_alloc();
    MeshRecord *m = mesh_record(handle);
    if (!m || layers < 1 || cols < 1 || rows < 1) return 0;
    int tile_n = entry_count(layers, cols, rows);
    int vertex_n = entry_count(layers, cols + 1LL, rows + 1LL);
    if (!tile_n || !vertex_n) return 0;

    MeshArrays fresh = {};
    int ok = 1;
    for (int i = 0; i < MESH_TILE_ARRAYS; i++)
        ok &= (fresh.tile[i] = malloc((size_t)tile_n * sizeof(float))) != NULL;
    // Vertices that are not carried over have no meaning; zero keeps them tidy.
    for (int i = 0; i < MESH_VERTEX_ARRAYS; i++)
        ok &= (fresh.vertex[i] = calloc((size_t)vertex_n, sizeof(float))) != NULL;
    if (!ok) {
        free_arrays(&fresh);
        return 0;
    }

    Uint32 *tiles = (Uint32 *)fresh.tile[0];
    for (int t = 0; t < tile_n; t++) {
        tiles[t] = 0;
        ((float *)fresh.tile[1])[t] = 0.0f; // tex_u
        ((float *)fresh.tile[2])[t] = 0.0f; // tex_v
        ((float *)fresh.tile[3])[t] = 1.0f; // tex_du
        ((float *)fresh.tile[4])[t] = 1.0f; // tex_dv
        for (int i = 5; i < MESH_TILE_ARRAYS; i++)
            ((float *)fresh.tile[i])[t] = 0.0f; // transparent black
    }

    MeshArrays old = arrays_of(m);
    if (m->layers > 0) {
        int keep_l = m->layers < layers ? m->layers : layers;
        int keep_c = m->cols < cols ? m->cols : cols;
        int keep_r = m->rows < rows ? m->rows : rows;
        for (int l = 0; l < keep_l; l++) {
            for (int r = 0; r < keep_r; r++) {
                int from = m->cols * (r + m->rows * l);
                int to = cols * (r + rows * l);
                for (int i = 0; i < MESH_TILE_ARRAYS; i++)
                    memcpy((float *)fresh.tile[i] + to, (float *)old.tile[i] + from,
                           (size_t)keep_c * sizeof(float));
            }
            for (int r = 0; r <= keep_r; r++) {
                int from = (m->cols + 1) * (r + (m->rows + 1) * l);
                int to = (cols + 1) * (r + (rows + 1) * l);
                for (int i = 0; i < MESH_VERTEX_ARRAYS; i++)
                    memcpy((float *)fresh.vertex[i] + to, (float *)old.vertex[i] + from,
                           (size_t)(keep_c + 1) * sizeof(float));
            }
        }
    }
    free_arrays(&old);

    store_arrays(m, &fresh);
    m->layers = layers;
    m->cols = cols;
    m->rows = rows;
    return handle;
}

int mesh_cols(int handle) {
    MeshRecord *m = mesh_record(handle);
    return m ? m->cols : 0;
}

int mesh_rows(int handle) {
    MeshRecord *m = mesh_record(handle);
    return m ? m->rows : 0;
}

int mesh_set_position(int handle, float x, float y, float z) {
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    m->position.x = x;
    m->position.y = y;
    m->position.z = z;
    return handle;
}

int mesh_set_colour_offset(int handle, float r, float g, float b, float a) {
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    m->colour_offset[0] = r;
    m->colour_offset[1] = g;
    m->colour_offset[2] = b;
    m->colour_offset[3] = a;
    return handle;
}

int mesh_set_level_step(int handle, float step) {
    MeshRecord *m = mesh_record(handle);
    if (!m) return 0;
    m->level_step = step;
    return handle;
}

// The record for a tile or vertex accessor: null for a bad handle or a
// negative index. *index is -1 when an index lies past the end (a silent
// no-op that still succeeds); extra is 1 for vertices, 0 for tiles.
static MeshRecord *grid_lookup(int handle, int layer, int col, int row, int extra, int *index) {
    if (layer < 0 || col < 0 || row < 0) return NULL;
    MeshRecord *m = mesh_record(handle);
    if (!m) return NULL;
    int w = m->cols + extra, h = m->rows + extra;
    if (col >= w || row >= h || layer >= m->layers)
        *index = -1;
    else
        *index = col + w * (row + h * layer);
    return m;
}

int mesh_set_tile(int handle, int layer, int col, int row, Uint32 word) {
    int i;
    MeshRecord *m = grid_lookup(handle, layer, col, row, 0, &i);
    if (!m) return 0;
    if (i >= 0) m->tiles[i] = word;
    return handle;
}

Uint32 mesh_get_tile(int handle, int layer, int col, int row) {
    int i;
    MeshRecord *m = grid_lookup(handle, layer, col, row, 0, &i);
    return m && i >= 0 ? m->tiles[i] : 0;
}

int mesh_set_tile_colour(int handle, int layer, int col, int row, float r, float g, float b,
                         float a) {
    int i;
    MeshRecord *m = grid_lookup(handle, layer, col, row, 0, &i);
    if (!m) return 0;
    if (i >= 0) {
        m->colour_r[i] = r;
        m->colour_g[i] = g;
        m->colour_b[i] = b;
        m->colour_a[i] = a;
    }
    return handle;
}

int mesh_set_vertex(int handle, int layer, int col, int row, float x, float y) {
    int i;
    MeshRecord *m = grid_lookup(handle, layer, col, row, 1, &i);
    if (!m) return 0;
    if (i >= 0) {
        m->vertex_x[i] = x;
        m->vertex_y[i] = y;
    }
    return handle;
}

int mesh_get_vertex(int handle, int layer, int col, int row, float *x, float *y) {
    int i;
    MeshRecord *m = grid_lookup(handle, layer, col, row, 1, &i);
    if (!m) return 0;
    if (i >= 0) {
        if (x) *x = m->vertex_x[i];
        if (y) *y = m->vertex_y[i];
    }
    return handle;
}
