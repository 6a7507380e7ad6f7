// Image files into textures: decoded, then copied into the texture's RAM
// surface, optionally followed by a separate alpha image.
#pragma once

// Loads the image at path (and optionally its alpha image) into texture
// handle, or into a new texture for -1. Returns the handle, or 0.
int tex_load(int handle, const char *path, const char *alpha_path, int sx, int sy, int flags);
// The same with an explicit source size (below 0: the texture's own) and
// destination point.
int tex_load_ex(int handle, const char *path, const char *alpha_path, int sx, int sy, int width,
                int height, int dx, int dy, int flags);
