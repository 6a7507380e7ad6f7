// Writes small JPEG and PNG files for the image tests and benchmarks, with
// the real encoders, so loading is tested against real decoder output.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Pixels are rows from the top, components bytes per pixel: 1 grey, 3 RGB,
// 4 CMYK. 1 on success, 0 on failure.
int write_jpeg(const char *path, int width, int height, int components, const uint8_t *pixels,
               int quality);

// A palette for write_png: colours as R, G, B triples and, when alpha_count is
// above 0, one alpha byte per entry from the first.
typedef struct PngPalette {
    const uint8_t *rgb;
    int count;
    const uint8_t *alpha;
    int alpha_count;
} PngPalette;

enum {
    PNG_FILE_GREY = 1,    // 1 byte per pixel
    PNG_FILE_RGB = 3,     // 3 bytes
    PNG_FILE_RGBA = 4,    // 4 bytes
    PNG_FILE_INDEXED = 0, // 1 byte per pixel: an index into the palette
};

// 8 bits per channel. 1 on success, 0 on failure.
int write_png(const char *path, int width, int height, int kind, const uint8_t *pixels,
              const PngPalette *palette);

// Rewrites the size a JPEG file's frame header declares (its first marker
// C0..CF other than C4, C8 and CC), as a damaged or hostile file can. 1 when
// the file has a frame header, else 0.
int jpeg_declare_size(uint8_t *jpeg, size_t size, int width, int height);
// Where that frame header starts (the index of its marker code, after the
// 0xFF); 0 when there is none.
size_t jpeg_frame_at(const uint8_t *jpeg, size_t size);
