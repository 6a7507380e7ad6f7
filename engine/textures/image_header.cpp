#include "engine/textures/image_header.h"

#include <string.h>

static const Uint8 PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

enum {
    JPEG_MARK = 0xFF,
    JPEG_START = 0xD8,     // start of image
    JPEG_END = 0xD9,       // end of image
    JPEG_SCAN = 0xDA,      // start of scan: the pixel data follows
    JPEG_TEM = 0x01,       // a marker without a segment
    JPEG_RESTART_0 = 0xD0, // restart markers D0..D7 have no segment either
    JPEG_RESTART_7 = 0xD7,
    JPEG_FRAME_FIRST = 0xC0, // frame headers are C0..CF but for these three:
    JPEG_HUFFMAN = 0xC4,
    JPEG_EXTENSION = 0xC8,
    JPEG_ARITHMETIC = 0xCC,
    JPEG_FRAME_LAST = 0xCF,
};

static int read_bytes(SDL_RWops *file, Uint8 *out, int n) {
    return SDL_RWread(file, out, 1, n) == n;
}

static long big_endian(const Uint8 *bytes, int n) {
    long value = 0;
    for (int k = 0; k < n; k++)
        value = value << 8 | bytes[k];
    return value;
}

static int jpeg_is_frame(int marker) {
    return marker >= JPEG_FRAME_FIRST && marker <= JPEG_FRAME_LAST && marker != JPEG_HUFFMAN &&
           marker != JPEG_EXTENSION && marker != JPEG_ARITHMETIC;
}

// What SDL_image makes of a JPEG's components: CMYK stays four bytes, and
// everything else is converted to RGB.
static void jpeg_colours(int components, ImageHeader *header) {
    header->bytes_per_pixel = components == 4 ? 4 : 3;
    header->colours = components == 1   ? "greyscale"
                      : components == 4 ? "CMYK"
                      : components == 3 ? "colour"
                                        : "unusual colour";
}

// Walks the marker segments after the start of image up to the frame
// header, which holds the precision, the height, the width and the number
// of components.
static int jpeg_header(SDL_RWops *file, ImageHeader *header) {
    Uint8 bytes[6];
    for (;;) {
        if (!read_bytes(file, bytes, 1) || bytes[0] != JPEG_MARK) return 0;
        int marker = JPEG_MARK;
        while (marker == JPEG_MARK) { // any number of fill bytes
            if (!read_bytes(file, bytes, 1)) return 0;
            marker = bytes[0];
        }
        if (marker == JPEG_TEM || (marker >= JPEG_RESTART_0 && marker <= JPEG_RESTART_7)) continue;
        if (marker == JPEG_SCAN || marker == JPEG_END || !read_bytes(file, bytes, 2)) return 0;
        long length = big_endian(bytes, 2); // counts its own two bytes
        if (jpeg_is_frame(marker)) {
            if (length < 7 || !read_bytes(file, bytes, 5)) return 0;
            header->height = big_endian(bytes + 1, 2);
            header->width = big_endian(bytes + 3, 2);
            if (length >= 8 && read_bytes(file, bytes + 5, 1)) jpeg_colours(bytes[5], header);
            return 1;
        }
        if (length < 2 || SDL_RWseek(file, (int)length - 2, RW_SEEK_CUR) < 0) return 0;
    }
}

// What SDL_image makes of a PNG's colour type (IHDR byte 9): 16-bit samples
// come down to 8, palettes and greyscale stay one byte.
static void png_colours(int colour_type, ImageHeader *header) {
    static const struct {
        int type, bytes_per_pixel;
        const char *colours;
    } kinds[] = {
        {0, 1, "greyscale"},           {2, 3, "colour"},           {3, 1, "palette"},
        {4, 4, "greyscale and alpha"}, {6, 4, "colour and alpha"},
    };
    for (const auto &kind : kinds)
        if (kind.type == colour_type) {
            header->bytes_per_pixel = kind.bytes_per_pixel;
            header->colours = kind.colours;
        }
}

// The first chunk of a PNG file is its header: length, "IHDR", width,
// height, bit depth, colour type.
static int png_header(SDL_RWops *file, ImageHeader *header) {
    Uint8 chunk[18];
    if (!read_bytes(file, chunk, 16) || memcmp(chunk + 4, "IHDR", 4) != 0) return 0;
    header->width = big_endian(chunk + 8, 4);
    header->height = big_endian(chunk + 12, 4);
    if (read_bytes(file, chunk + 16, 2)) png_colours(chunk[17], header);
    return 1;
}

int image_header_read(SDL_RWops *file, ImageHeader *header) {
    if (!file || !header) return 0;
    *header = {};
    int start = SDL_RWtell(file);
    if (start < 0) return 0;
    Uint8 head[sizeof PNG_SIGNATURE];
    int found = 0;
    if (read_bytes(file, head, 2) && head[0] == JPEG_MARK && head[1] == JPEG_START)
        found = jpeg_header(file, header);
    else if (SDL_RWseek(file, start, RW_SEEK_SET) == start && read_bytes(file, head, sizeof head) &&
             memcmp(head, PNG_SIGNATURE, sizeof head) == 0)
        found = png_header(file, header);
    SDL_RWseek(file, start, RW_SEEK_SET);
    if (!found) *header = {};
    return found;
}

int image_header_size(SDL_RWops *file, long *width, long *height) {
    ImageHeader header;
    if (!width || !height || !image_header_read(file, &header)) return 0;
    *width = header.width;
    *height = header.height;
    return 1;
}

int image_header_too_large(long width, long height) {
    return width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE ||
           (long long)width * height > IMAGE_MAX_PIXELS;
}
