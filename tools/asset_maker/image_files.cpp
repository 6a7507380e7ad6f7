/*
 * Writes RGBA PNGs through libpng and colour or grey JPEGs through libjpeg, and reads JPEGs back
 * as grey. Each routine opens its file and sets a setjmp point before any library call that can
 * fail. On a jump it destroys the codec state, closes the file and returns 0. Success also needs
 * fclose to succeed, so a write error caught at close still fails.
 */
#include "tools/asset_maker/image_files.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <stdio.h>
#include <setjmp.h>
#include <jpeglib.h>
#include <png.h>

int imgfile_write_png(const char *path, const uint8_t *rgba, int width, int height) {
    FILE *file = fopen(path, "wb");
    if (!file) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
    png_infop info = png ? png_create_info_struct(png) : 0;
    // libpng jumps back here on any later error, and setjmp then returns nonzero.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : 0);
        fclose(file);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, (png_const_bytep)(rgba + (long)y * width * 4));
    png_write_end(png, 0);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

// libjpeg reports errors through a callback that must not return; it jumps
// back to the caller, which cleans up and fails.
typedef struct JpegError {
    struct jpeg_error_mgr manager;
    // manager must stay first: jpeg_fail casts the err pointer, which points at it, back to the
    // whole struct.
    jmp_buf jump;
} JpegError;

static void jpeg_fail(j_common_ptr info) {
    longjmp(((JpegError *)info->err)->jump, 1);
}

static int write_jpeg(const char *path, const uint8_t *pixels, int width, int height,
                      int components, int quality) {
    FILE *file = fopen(path, "wb");
    if (!file) return 0;
    struct jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    // Replaces the default fatal handler, which ends the program, with the jump back to setjmp.
    error.manager.error_exit = jpeg_fail;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        fclose(file);
        return 0;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults sample chroma 2 by 2 (4:2:0), which halves the decode time
    // of the big level images against full-resolution chroma.
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation values within baseline JPEG's 8-bit range.
    jpeg_set_quality(&info, quality, TRUE);
    // Builds Huffman tables fitted to this image, costing an extra pass but shrinking the file
    // without changing any pixel.
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // next_scanline counts the rows already written, so each call takes the next packed row of
        // width * components bytes.
        JSAMPROW row = (JSAMPROW)(pixels + (long)info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return fclose(file) == 0;
}

int imgfile_write_jpeg_rgb(const char *path, const uint8_t *rgb, int width, int height,
                           int quality) {
    return write_jpeg(path, rgb, width, height, 3, quality);
}

int imgfile_write_jpeg_grey(const char *path, const uint8_t *grey, int width, int height,
                            int quality) {
    return write_jpeg(path, grey, width, height, 1, quality);
}

int imgfile_read_jpeg_grey(const char *path, uint8_t *grey, long max_pixels, int *width,
                           int *height) {
    FILE *file = fopen(path, "rb");
    if (!file) return 0;
    struct jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        fclose(file);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Asking for grey output makes libjpeg reduce a colour file to its luminance, so any JPEG
    // reads as one byte per pixel.
    info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    // The output size is known only after start_decompress. For example, 2048 by 1024 needs
    // max_pixels of at least 2097152; otherwise no row is read.
    int fits = (long)info.output_width * info.output_height <= max_pixels;
    while (fits && info.output_scanline < info.output_height) {
        JSAMPROW row = (JSAMPROW)(grey + (long)info.output_scanline * info.output_width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    *width = (int)info.output_width;
    *height = (int)info.output_height;
    // Finishing is skipped when the rows were left unread; destroying alone abandons the decode.
    if (fits) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(file);
    return fits;
}
