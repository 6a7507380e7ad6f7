// A JPEG file read row by row in its own format, so that a loader can use
// each row as it comes instead of holding the whole decoded picture: one
// byte a pixel for a greyscale picture, three (R, G, B) for a colour one.
// The bytes are those SDL_image's decoder gives the same file (which repeats
// a grey byte three times).
#pragma once

#include <SDL.h>

typedef struct JpegDecoder JpegDecoder; // libjpeg's state, inside jpeg_rows.cpp

typedef struct JpegRows {
    int width, height;
    int channels; // 1 (grey) or 3 (R, G, B)
    int rows_read;
    JpegDecoder *decoder; // null once closed
} JpegRows;

// Opens a file for reading its rows. 0 for a file this reader leaves to
// SDL_image (missing, not a JPEG by SDL_image's own test, of other than one or
// three components, an error in its header), for a picture larger than the
// loaders decode, and once a quit has been requested: the caller then decodes
// it the usual way, which fails or succeeds as before. Safe on any thread.
int jpeg_rows_open(JpegRows *rows, const char *path);
// The next row (width * channels bytes, valid until the next call), or null
// past the last row and after a decoding error, which ends the reading.
const Uint8 *jpeg_rows_next(JpegRows *rows);
// Releases the reader; harmless on a reader that did not open.
void jpeg_rows_close(JpegRows *rows);
