// Placing and measuring meshes: the placement quad and the layer-0 vertex grid.
#pragma once

// Stores the placement quad and resets the layer-0 grid to its start shape.
// The handle, or 0.
int mesh_set_quad(int handle, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                  float y2, float z2, float x3, float y3, float z3);
// The quad of an axis-aligned rectangle at depth z. The handle, or 0.
int mesh_set_rect(int handle, float x0, float y0, float x1, float y1, float z);
// The whole layer-0 bounding box. 1, or 0 with the outputs untouched.
int mesh_extent(int handle, float *min_x, float *max_x, float *min_y, float *max_y);
// The layer-0 bounding box shrunk to 60 percent about its centre. 1, or 0
// with the outputs untouched.
int mesh_bounds(int handle, float *min_x, float *max_x, float *min_y, float *max_y);
// Moves one layer-0 vertex (negative indices count from the end; relative:
// offset from the bounds' centre). The result of mesh_set_vertex, or 0.
int mesh_pin_vertex(int handle, int col, int row, float x, float y, int relative);
// Lays the layer-0 grid evenly over a rectangle. The column count, or 0.
int mesh_fit(int handle, float x, float y, float width, float height);
// Moves every layer-0 vertex. The column count, or 0.
int mesh_translate(int handle, float dx, float dy);
