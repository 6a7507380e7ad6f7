// The mesh table's records, for the engine's own modules (and its tests):
// geometry, deformation, layers and drawing work on a record by handle.
#pragma once

#include "engine/mesh/mesh_table.h"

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
