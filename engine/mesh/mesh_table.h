// Grid meshes: layered tile grids with deformable vertex grids. The one
// drawable object of the engine, used for the level, every sprite and cell.
#pragma once

#include <SDL.h>

enum {
    MESH_CAPACITY = 256, // slot 0 is never handed out: 255 usable handles
};

int mesh_clear_table(void); // marks slots 1..255 free; 1
int mesh_find_free(void);   // 0 when all are in use
int mesh_alloc(void);       // a reset record, or 0 when the table is full
// Gives the mesh (or a new one for -1) its size, carrying entries over on a
// resize. The handle, or 0.
int mesh_create(int handle, int layers, int cols, int rows);
int mesh_cols(int handle); // 0 on failure
int mesh_rows(int handle); // 0 on failure
// The setters and accessors return the handle, or 0 for a bad handle or a
// negative index; an index past the end does nothing and still returns the handle.
int mesh_set_position(int handle, float x, float y, float z);
int mesh_set_colour_offset(int handle, float r, float g, float b, float a);
int mesh_set_level_step(int handle, float step); // depth per unit of a tile's level byte
int mesh_set_tile(int handle, int layer, int col, int row, Uint32 word);
Uint32 mesh_get_tile(int handle, int layer, int col, int row); // 0 on any failure
int mesh_set_tile_colour(int handle, int layer, int col, int row, float r, float g, float b,
                         float a);
int mesh_set_vertex(int handle, int layer, int col, int row, float x, float y);
int mesh_get_vertex(int handle, int layer, int col, int row, float *x, float *y);
