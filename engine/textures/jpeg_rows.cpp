#include "engine/textures/jpeg_rows.h"

#include "engine/textures/surface.h"

#include <SDL_image.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

// libjpeg reports errors through a callback that must not return: it jumps
// back to the call that met the error. Warnings (a file cut short) are
// passed over silently, as SDL_image passes them.
struct JpegDecoder {
    struct jpeg_decompress_struct info;
    struct jpeg_error_mgr errors;
    jmp_buf failed;
    FILE *file;
    JSAMPLE *row;
};

static void jpeg_rows_fail(j_common_ptr info) {
    longjmp(((JpegDecoder *)info->client_data)->failed, 1);
}

static void jpeg_rows_quiet(j_common_ptr) {}

// Whether SDL_image would read the file as a JPEG, and the loaders decode it.
static int jpeg_rows_wanted(FILE *file) {
    SDL_RWops *rw = SDL_RWFromFP(file, SDL_FALSE);
    if (!rw) return 0;
    int wanted = IMG_isJPG(rw) && surface_may_decode(rw);
    SDL_RWclose(rw);
    return wanted && fseek(file, 0, SEEK_SET) == 0;
}

void jpeg_rows_close(JpegRows *rows) {
    JpegDecoder *d = rows->decoder;
    if (!d) return;
    jpeg_destroy_decompress(&d->info);
    if (d->file) fclose(d->file);
    free(d->row);
    free(d);
    rows->decoder = nullptr;
}

int jpeg_rows_open(JpegRows *rows, const char *path) {
    *rows = {};
    FILE *file = path ? fopen(path, "rb") : nullptr;
    if (!file) return 0;
    JpegDecoder *d = (JpegDecoder *)calloc(1, sizeof *d);
    if (!d || !jpeg_rows_wanted(file)) {
        free(d);
        fclose(file);
        return 0;
    }
    d->file = file;
    rows->decoder = d;
    d->info.err = jpeg_std_error(&d->errors);
    d->errors.error_exit = jpeg_rows_fail;
    d->errors.output_message = jpeg_rows_quiet;
    d->info.client_data = d;
    if (setjmp(d->failed)) {
        jpeg_rows_close(rows);
        return 0;
    }
    jpeg_create_decompress(&d->info);
    jpeg_stdio_src(&d->info, file);
    jpeg_read_header(&d->info, TRUE);
    int channels = d->info.num_components;
    if (channels != 1 && channels != 3) {
        jpeg_rows_close(rows);
        return 0;
    }
    // SDL_image asks for RGB; a grey picture's RGB repeats the grey byte, so
    // asking for grey gives the same byte once.
    d->info.out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    d->info.quantize_colors = FALSE;
    jpeg_start_decompress(&d->info);
    d->row = (JSAMPLE *)malloc((size_t)d->info.output_width * channels);
    if (!d->row) {
        jpeg_rows_close(rows);
        return 0;
    }
    rows->width = (int)d->info.output_width;
    rows->height = (int)d->info.output_height;
    rows->channels = channels;
    return 1;
}

const Uint8 *jpeg_rows_next(JpegRows *rows) {
    JpegDecoder *d = rows->decoder;
    if (!d || rows->rows_read >= rows->height) return nullptr;
    if (setjmp(d->failed)) {
        jpeg_rows_close(rows);
        return nullptr;
    }
    JSAMPROW row = d->row;
    if (jpeg_read_scanlines(&d->info, &row, 1) != 1) {
        jpeg_rows_close(rows);
        return nullptr;
    }
    rows->rows_read += 1;
    return d->row;
}
