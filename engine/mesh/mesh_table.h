// Grid meshes: layered tile grids with deformable vertex grids. The one
// drawable object of the engine, used for the level, every sprite and cell.
#pragma once

#include <SDL.h>

enum {
    MESH_CAPACITY = 256, // slot 0 is never handed out: 255 usable handles
};

typedef struct MeshVec3 {
    float x, y, z;
} MeshVec3;

// Tile (layer l, col c, row r) is at c + cols * (r + rows * l); vertex
// (l, c, r) at c + (cols + 1) * (r + (rows + 1) * l). Row 0 is the bottom.
typedef struct MeshRecord {
    Uint32 in_use;   // bit 0: the slot holds a mesh
    int cols;        // tiles across
    int rows;        // tiles down
    Uint32 *tiles;   // tile words: texture (0-15), level (16-23), blend (24-25)
    float *vertex_x; // relative to position
    float *vertex_y;
    float *tex_u;  // window into the tile's texture: left edge
    float *tex_v;  // top edge (texture rows run from the image's top)
    float *tex_du; // width
    float *tex_dv; // height
    float *colour_r;
    float *colour_g;
    float *colour_b;
    float *colour_a;
    Uint8 *collision_map; // wall strength; row 0 is the top of the mesh
    int collision_width;
    int collision_height;
    int layers;
    MeshVec3 corner[4]; // placement quad as offsets from position: BL, BR, TR, TL
    float level_step;   // depth per unit of a tile's level byte
    MeshVec3 position;
    float colour_offset[4]; // added to every vertex colour when drawn
} MeshRecord;

// The record of a slot in use; null for a handle outside 1..255 or a free slot.
MeshRecord *mesh_record(int handle);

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
int mesh_set_tile(int handle, int layer, int col, int row, Uint32 word);
Uint32 mesh_get_tile(int handle, int layer, int col, int row); // 0 on any failure
int mesh_set_tile_colour(int handle, int layer, int col, int row, float r, float g, float b,
                         float a);
int mesh_set_vertex(int handle, int layer, int col, int row, float x, float y);
int mesh_get_vertex(int handle, int layer, int col, int row, float *x, float *y);
