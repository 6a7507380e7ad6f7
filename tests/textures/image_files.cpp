/*
 * Writes small JPEG and PNG test images with libjpeg and libpng from tightly packed pixel rows,
 * top row first, and patches a JPEG's frame header in memory so it declares a size it does not
 * hold. jpeg_frame_at finds the frame marker, and jpeg_declare_size rewrites the height and width
 * that follow it. Both writers return 1 only when the file is opened, written and closed.
 */
#include "tests/textures/image_files.h"

// jpeglib.h needs stdio.h before it.
#include <stdio.h>

#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>

// Pixels are height rows of width times components bytes with no padding; 1 component is grey, 4
// is CMYK, any other count is treated as RGB.
int write_jpeg(const char *path, int width, int height, int components, const uint8_t *pixels,
               int quality) {
    FILE *file = fopen(path, "wb");
    if (!file) return 0;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so that field must be set before this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Row offset example: width 4, RGB, scanline 2 starts at byte 2 * 4 * 3 = 24.
        JSAMPROW row = (JSAMPROW)(pixels + (size_t)info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return fclose(file) == 0;
}

// Any kind other than grey, RGB or RGBA is written as a palette image.
static int png_colour_type(int kind) {
    switch (kind) {
    case PNG_FILE_GREY:
        return PNG_COLOR_TYPE_GRAY;
    case PNG_FILE_RGB:
        return PNG_COLOR_TYPE_RGB;
    case PNG_FILE_RGBA:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    default:
        return PNG_COLOR_TYPE_PALETTE;
    }
}

int write_png(const char *path, int width, int height, int kind, const uint8_t *pixels,
              const PngPalette *palette) {
    FILE *file = fopen(path, "wb");
    if (!file) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any later error, so this branch frees both structs and closes the
    // file; it is also taken when either struct cannot be made.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        fclose(file);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, png_colour_type(kind),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    if (kind == PNG_FILE_INDEXED && palette) {
        // Only up to 256 entries are copied, the most a PNG palette can hold.
        for (int i = 0; i < palette->count && i < 256; i++) {
            colours[i].red = palette->rgb[i * 3];
            colours[i].green = palette->rgb[i * 3 + 1];
            colours[i].blue = palette->rgb[i * 3 + 2];
        }
        png_set_PLTE(png, info, colours, palette->count);
        // Tests write indices past the palette's end on purpose.
        png_set_check_for_invalid_index(png, 0);
        if (palette->alpha_count > 0)
            png_set_tRNS(png, info, palette->alpha, palette->alpha_count, nullptr);
    }
    png_write_info(png, info);
    // Indexed rows take one byte per pixel; for the other kinds the kind value itself is used as
    // the byte count per pixel.
    int bytes = kind == PNG_FILE_INDEXED ? 1 : kind;
    for (int y = 0; y < height; y++)
        png_write_row(png, pixels + (size_t)y * width * bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

size_t jpeg_frame_at(const uint8_t *jpeg, size_t size) {
    // Starts after the two-byte start marker and returns the index of the code byte of the first
    // 0xFF followed by 0xC0 to 0xCF, leaving out 0xC4, 0xC8 and 0xCC, which are not frame headers;
    // 0 when none is found.
    for (size_t k = 2; k + 1 < size; k++) {
        uint8_t code = jpeg[k + 1];
        if (jpeg[k] == 0xFF && (code & 0xF0) == 0xC0 && code != 0xC4 && code != 0xC8 &&
            code != 0xCC)
            return k + 1;
    }
    return 0;
}

int jpeg_declare_size(uint8_t *jpeg, size_t size, int width, int height) {
    size_t at = jpeg_frame_at(jpeg, size);
    // Marker code, length (2), precision (1), height (2), width (2).
    if (!at || at + 8 > size) return 0;
    // Big-endian, so a width of 300 is written as 0x01, 0x2C; values over 65535 keep only their
    // low 16 bits.
    jpeg[at + 4] = (uint8_t)(height >> 8);
    jpeg[at + 5] = (uint8_t)height;
    jpeg[at + 6] = (uint8_t)(width >> 8);
    jpeg[at + 7] = (uint8_t)width;
    return 1;
}
