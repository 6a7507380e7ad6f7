// The soft-body step: steering, wall collision against a collision map, and
// relaxation towards a square lattice.
#pragma once

// Wall strength (map byte / 256) at (x, y) of the collision mesh; the default
// outside its map.
float mesh_sample(int collision_mesh, float x, float y, float fallback);
// One relaxation pass over a layer (>= 0), every layer (-1), or layer 0 copied
// into the others afterwards (-2). 0 for an invalid handle.
int mesh_relax(int handle, int selector, float stiffness, float rest);
// One soft-body step of layer 0. vx, vy are the caller's velocity pair, read
// and written. 1, or 0 for an invalid mesh handle.
int mesh_deform(int handle, int collision_mesh, int up, int down, int left, int right, float *vx,
                float *vy, float drift_x, float drift_y, float stiffness, float rest);
