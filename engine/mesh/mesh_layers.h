// Filling meshes from image files and textures.
#pragma once

#include <SDL.h>

// Flags given to tex_create for every tile texture mesh_load_layer makes.
extern int layer_texture_flags; // TEX_NEAREST until the game changes it

// Cuts a colour image (with an optional alpha image) into one texture per tile
// of a layer. A handle below 1 makes a new mesh. The handle, or 0 (also when
// a quit request stopped the cutting).
int mesh_load_layer(int handle, int layer, const char *colour_file, const char *alpha_file,
                    int tile_w, int tile_h, int x0, int y0, Uint32 fallback);
// Cuts a layer ahead on a worker thread (work_ahead) for a later
// mesh_load_layer call with the same files, tile size and origin on a mesh of
// cols by rows tiles; that call then only adopts the tiles, with the same
// textures, tile words, loading ticks and result. 1 when queued, 0 when that
// call is to do the work itself.
int mesh_load_layer_ahead(const char *colour_file, const char *alpha_file, int tile_w, int tile_h,
                          int x0, int y0, int cols, int rows);
// Reads a collision image into the mesh's wall-strength map. The handle, or 0.
int mesh_load_collision(int handle, const char *file, int tile_w, int tile_h, int x0, int y0);
// Gives every tile of a layer a window into one texture. The handle, or 0.
int mesh_tile_texture(int handle, int layer, int texture, int tile_w, int tile_h, int x0, int y0);
// A deformable n by n sprite showing one image. The new mesh, or 0.
int sprite_create(int texture, const char *file, const char *alpha_file, int layers, int n, float x,
                  float y, float z);
