#include "game/cells/cell_table.h"

#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_layers.h"

#include <stddef.h>
#include <stdlib.h>

enum {
    CELL_LAYERS = 2, // layer 0 is drawn; layer 1 follows it through relaxation
    RAND_TOP = 32767,
};
static_assert(CELL_CAPACITY - 1 == 255, "cell handles are 1..255");

static const float CELL_BIRTH = 0.001f;  // side of the dot a new cell is squeezed to
static const double CELL_DRIFT = 0.0005; // full span of a random drift per axis

static CellRecord cell_table[CELL_CAPACITY]; // slot 0 is never handed out
int cell_new_follower = 0;
int cell_new_leader = 0;
int player_cell = 0;

static int rand_library(void) {
    return rand() % (RAND_TOP + 1);
}
static RandSourceFn rand_source = rand_library; // the game's one generator

CellRecord *cell_record(int handle) {
    if (handle < 1 || handle >= CELL_CAPACITY) return NULL;
    CellRecord *cell = &cell_table[handle];
    if (cell->mesh <= 0) // a free slot
        return NULL;
    return cell;
}

int cell_clear_table(void) {
    for (int i = 1; i < CELL_CAPACITY; i++)
        cell_table[i].mesh = 0;
    return 1;
}

int cell_find_free(void) {
    for (int i = 1; i < CELL_CAPACITY; i++)
        if (cell_table[i].mesh <= 0) return i;
    return 0;
}

// A drift component of a new or wandering cell: one draw, in [-0.00025, 0.00025].
float cell_random_drift(void) {
    return (float)((rand_unit() - 0.5) * CELL_DRIFT);
}

int cell_create(int texture, float x, float y, float red, float green, float blue, float size) {
    int handle = cell_find_free();
    if (handle == 0) return 0;
    if (texture < 1) return 0;
    // The sprite sits at the origin, so its vertex coordinates are world points.
    int mesh = sprite_create(texture, NULL, NULL, CELL_LAYERS, CELL_GRID, 0.0f, 0.0f, CELL_DEPTH);
    if (mesh < 1) return 0; // nothing was written: the slot stays free
    // Born as a dot; relaxation unfolds it to its size over the first steps.
    mesh_fit(mesh, x, y, CELL_BIRTH, CELL_BIRTH);

    CellRecord *cell = &cell_table[handle];
    cell->mesh = mesh;
    cell->red = red;
    cell->green = green;
    cell->blue = blue;
    cell->follower = cell_new_follower;
    cell->leader = cell_new_leader;
    cell->size = size;
    cell->vel_x = 0.0f;
    cell->vel_y = 0.0f;
    cell->drift_x = cell_random_drift();
    cell->drift_y = cell_random_drift();
    mesh_bounds(mesh, &cell->box_left, &cell->box_right, &cell->box_bottom, &cell->box_top);
    return handle;
}

void rand_set_source(RandSourceFn source) {
    rand_source = source ? source : rand_library;
}

int rand_int(void) {
    return rand_source();
}

float rand_unit(void) {
    return (float)rand_int() / (float)RAND_TOP;
}

float rand_coin(void) {
    return rand_unit() < 0.5f ? 0.0f : 1.0f;
}
