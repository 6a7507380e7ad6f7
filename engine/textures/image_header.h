// The size a picture file declares in its header, read before anything is
// decoded, so a picture too large for the game is refused at once.
#pragma once

#include <SDL.h>

enum {
    // The largest picture the loaders decode: four times the level's 2048 x
    // 4096 pictures, with either side at most four textures long.
    IMAGE_MAX_PIXELS = 8192 * 4096,
    IMAGE_MAX_SIDE = 16384,
};

// What a picture file's header declares.
typedef struct ImageHeader {
    long width, height;
    // Bytes a pixel as the game's decoder gives the picture: 3 for a colour
    // or greyscale JPEG and a colour PNG, 4 for a CMYK JPEG and a PNG with
    // alpha, 1 for a greyscale or palette PNG (SDL_image widens a palette
    // with several levels of alpha to 4, which the header alone cannot
    // tell); 0 when the file stops before saying.
    int bytes_per_pixel;
    const char *colours; // of the pixels, in a word or two ("CMYK"); null when unknown
} ImageHeader;

// Reads what a JPEG file (its frame header) or a PNG file (its IHDR chunk)
// declares, from the reader's position, and puts the reader back there. 1
// with the header set; 0 for other content, or a JPEG whose frame header
// does not come before its pixel data.
int image_header_read(SDL_RWops *file, ImageHeader *header);
// The width and height alone, as image_header_read finds them.
int image_header_size(SDL_RWops *file, long *width, long *height);
// 1 when the declared size is more than the loaders decode; else 0.
int image_header_too_large(long width, long height);
