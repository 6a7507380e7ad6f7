// Picture files of the asset maker: RGBA PNG, colour and greyscale JPEG.
// Pixel buffers are packed rows from the top, no padding.
#pragma once

#include <stdint.h>

// Writes 4-byte R, G, B, A pixels as an 8-bit RGBA PNG. Returns 0 on failure.
int imgfile_write_png(const char *path, const uint8_t *rgba, int width, int height);
// Writes 3-byte R, G, B pixels as a JPEG with 4:2:0 chroma. Returns 0 on failure.
int imgfile_write_jpeg_rgb(const char *path, const uint8_t *rgb, int width, int height,
                           int quality);
// Writes 1-byte pixels as a greyscale JPEG. Returns 0 on failure.
int imgfile_write_jpeg_grey(const char *path, const uint8_t *grey, int width, int height,
                            int quality);
// Reads a JPEG as 1-byte grey pixels into a buffer of max_pixels bytes, with
// its size in *width, *height. Returns 0 on failure or when it does not fit.
int imgfile_read_jpeg_grey(const char *path, uint8_t *grey, long max_pixels, int *width,
                           int *height);
