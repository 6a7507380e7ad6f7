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
// A tile whose every pixel fails the alpha test (alpha at most
// TEX_ALPHA_HIDDEN, colour and alpha image composed) gets no texture: its
// word is 0, as for a tile the table had no room for.
//
// Cuts a layer ahead on a worker thread (work_ahead) for a later
// mesh_load_layer call with the same files, tile size and origin on a mesh of
// cols by rows tiles; that call then only adopts the tiles, with the same
// textures, tile words, loading ticks and result. 1 when queued, 0 when that
// call is to do the work itself.
int mesh_load_layer_ahead(const char *colour_file, const char *alpha_file, int tile_w, int tile_h,
                          int x0, int y0, int cols, int rows);
// The same for count layers (at most 3) sharing one alpha image, which is
// then read once for all of them. The pictures are read row by row as they
// decode, never whole; a cut whose origin lies left of or above the
// pictures, and pictures other than JPEG, are left to the loader.
int mesh_load_layers_ahead(const char *const *colour_files, int count, const char *alpha_file,
                           int tile_w, int tile_h, int x0, int y0, int cols, int rows);
// Reads a collision image into the mesh's wall-strength map. The handle, or 0.
int mesh_load_collision(int handle, const char *file, int tile_w, int tile_h, int x0, int y0);
// Reads a collision image ahead on a worker thread, row by row, for a later
// mesh_load_collision call with the same file, tile size and origin on a mesh
// of cols by rows tiles; that call then leaves the same map, ticks and result.
// 1 when queued, 0 when that call is to do the work itself.
int mesh_load_collision_ahead(const char *file, int tile_w, int tile_h, int x0, int y0, int cols,
                              int rows);
// Gives every tile of a layer a window into one texture. The handle, or 0.
int mesh_tile_texture(int handle, int layer, int texture, int tile_w, int tile_h, int x0, int y0);
// A deformable n by n sprite showing one image. The new mesh, or 0.
int sprite_create(int texture, const char *file, const char *alpha_file, int layers, int n, float x,
                  float y, float z);
