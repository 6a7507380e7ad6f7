// Arbitrary bytes as the start of a picture file, read from its first byte
// and from its second: the header walk reads only those bytes, puts the
// reader back where it found it, answers the same twice, and what it finds
// is what such a header can hold.
#include "engine/textures/image_header.h"
#include "fuzz/fuzz_support.h"

#include <stdint.h>
#include <string.h>

// The walk from the reader's position at start.
static void fuzz_walk(const uint8_t *data, size_t size, int start) {
    SDL_RWops *reader = SDL_RWFromConstMem(data, (int)size);
    fuzz_check(reader != nullptr, "a reader over the bytes");
    SDL_RWseek(reader, start, RW_SEEK_SET);
    ImageHeader header, again;
    int found = image_header_read(reader, &header);
    fuzz_check(SDL_RWtell(reader) == start, "the reader is put back");
    fuzz_check(image_header_read(reader, &again) == found &&
                   memcmp(&header, &again, sizeof header) == 0,
               "the same answer twice");
    long width = -1, height = -1;
    fuzz_check(image_header_size(reader, &width, &height) == found, "the size agrees");
    SDL_RWclose(reader);
    if (!found) {
        fuzz_check(header.width == 0 && header.height == 0 && header.bytes_per_pixel == 0 &&
                       !header.colours && width == -1 && height == -1,
                   "nothing is told of what was not found");
        return;
    }
    fuzz_check(width == header.width && height == header.height, "one size");
    // A JPEG's sides have 16 bits, a PNG's 32.
    int jpeg = data[start] == 0xFF;
    long most = jpeg ? 0xFFFFL : 0xFFFFFFFFL;
    fuzz_check(header.width >= 0 && header.width <= most && header.height >= 0 &&
                   header.height <= most,
               "sides a header can hold");
    int bytes = header.bytes_per_pixel;
    fuzz_check(bytes == 0 || bytes == 1 || bytes == 3 || bytes == 4,
               "bytes a pixel a decoder gives");
    fuzz_check((bytes == 0) == (header.colours == nullptr), "colours told with the bytes");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > INT32_MAX) return 0;
    fuzz_walk(data, size, 0);
    fuzz_walk(data, size, 1);
    return 0;
}
