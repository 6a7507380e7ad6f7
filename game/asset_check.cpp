/*
 * Checks game files before anything decodes them. A picture is judged by its first and last bytes
 * against the JPEG and PNG start and end marks. A level picture is judged by the sides and pixel
 * bytes its header reports. A font is opened from memory by SDL_ttf, which must render a sample.
 * Each check returns 1 when the file is usable, or 0 with a phrase in why, meant to follow the
 * file's name.
 */
#include "game/asset_check.h"

#include "engine/textures/image_header.h"

#include <SDL_ttf.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

enum {
    ASSET_FONT_TEST_SIZE = 20, // the menu's fonts are of about this size
};

static const unsigned char JPEG_START[] = {0xFF, 0xD8, 0xFF};
static const unsigned char JPEG_END[] = {0xFF, 0xD9};
static const unsigned char PNG_START[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The last chunk of every PNG file: IEND, empty, with its fixed checksum.
static const unsigned char PNG_END[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// What a font must be able to draw: every character of the menu's texts.
static const char ASSET_FONT_SAMPLE[] =
    "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 :.,()";

// Writes the reason; 0, for the check to return.
__attribute__((format(printf, 3, 4))) static int asset_refuse(char *why, int why_size,
                                                              const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(why, (size_t)why_size, format, args);
    va_end(args);
    return 0;
}

// Fewer bytes than the mark never match: a 5-byte file cannot end with the 12-byte PNG mark.
static int asset_starts(const unsigned char *head, size_t n, const unsigned char *mark,
                        size_t mark_n) {
    return n >= mark_n && memcmp(head, mark, mark_n) == 0;
}

static int asset_ends(const unsigned char *tail, size_t n, const unsigned char *mark,
                      size_t mark_n) {
    return n >= mark_n && memcmp(tail + n - mark_n, mark, mark_n) == 0;
}

int asset_check_picture(const char *path, char *why, int why_size) {
    FILE *file = fopen(path, "rb");
    if (!file) return asset_refuse(why, why_size, "cannot be read (%s)", strerror(errno));
    // Only the first and the last bytes are read: the marks of a whole picture.
    unsigned char head[sizeof PNG_START] = {0}, tail[sizeof PNG_END] = {0};
    size_t head_n = 0, tail_n = 0;
    struct stat info;
    // Size is -1 when fstat fails or the path is not a regular file, such as a folder; the refusal
    // waits until the file is closed.
    long size = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) ? (long)info.st_size : -1;
    if (size > 0) {
        head_n = fread(head, 1, sizeof head, file);
        // For a 100-byte file the tail is read from byte 88. A file no longer than the tail is
        // read from byte 0, so head and tail overlap.
        long from = size > (long)sizeof tail ? size - (long)sizeof tail : 0;
        if (fseek(file, from, SEEK_SET) == 0) tail_n = fread(tail, 1, sizeof tail, file);
    }
    // errno is kept before fclose, which may change it.
    int failed = ferror(file), error = errno;
    fclose(file);
    if (size < 0) return asset_refuse(why, why_size, "is not a file");
    if (size == 0) return asset_refuse(why, why_size, "is empty");
    if (failed) return asset_refuse(why, why_size, "cannot be read (%s)", strerror(error));
    // A file that starts with neither mark passes here and is left to the decoder.
    if (asset_starts(head, head_n, JPEG_START, sizeof JPEG_START) &&
        !asset_ends(tail, tail_n, JPEG_END, sizeof JPEG_END))
        return asset_refuse(why, why_size, "is cut short (the JPEG picture stops before its end)");
    if (asset_starts(head, head_n, PNG_START, sizeof PNG_START) &&
        !asset_ends(tail, tail_n, PNG_END, sizeof PNG_END))
        return asset_refuse(why, why_size, "is cut short (the PNG picture stops before its end)");
    return 1;
}

int asset_check_level_picture(const char *path, int width, int height, int mask, char *why,
                              int why_size) {
    SDL_RWops *file = SDL_RWFromFile(path, "rb");
    ImageHeader header;
    int known = file && image_header_read(file, &header);
    if (file) SDL_RWclose(file);
    // A file that cannot be opened, or whose header is not understood, passes.
    if (!known) return 1;
    int sized = header.width == width && header.height == height;
    // A header that gives no pixel bytes (0) cannot fail the mask rule.
    int masks = !mask || !header.bytes_per_pixel || header.bytes_per_pixel == 3;
    if (sized && masks) return 1;
    int n = 0;
    // Why starts empty, so a failing mask alone gives just its own phrase. Wrong sides plus 4-byte
    // pixels join both phrases with ", and ".
    why[0] = 0;
    if (!sized)
        n = snprintf(why, (size_t)why_size, "is %ld by %ld pixels where the level needs %d by %d",
                     header.width, header.height, width, height);
    // The mask phrase is appended only when the size phrase was not cut short.
    if (!masks && n >= 0 && n < why_size)
        snprintf(why + n, (size_t)(why_size - n),
                 "%shas %s pixels of %d byte%s where a mask needs 24-bit colour ones",
                 sized ? "" : ", and ", header.colours, header.bytes_per_pixel,
                 header.bytes_per_pixel == 1 ? "" : "s");
    return 0;
}

int asset_check_font(const unsigned char *bytes, size_t size, char *why, int why_size) {
    if (size == 0) return asset_refuse(why, why_size, "is empty");
    if (TTF_Init() != 0)
        return asset_refuse(why, why_size, "cannot be opened (%s)", TTF_GetError());
    SDL_RWops *reader = SDL_RWFromConstMem(bytes, (int)size);
    // The 1 hands the reader to SDL_ttf, which frees it with the font or on failure.
    TTF_Font *font = reader ? TTF_OpenFontRW(reader, 1, ASSET_FONT_TEST_SIZE) : nullptr;
    SDL_Color ink = {255, 255, 255, 0};
    SDL_Surface *sample = font ? TTF_RenderText_Solid(font, ASSET_FONT_SAMPLE, ink) : nullptr;
    // No sample covers three failures (no reader, no font, no render); TTF_GetError reports the
    // latest one.
    if (!sample) asset_refuse(why, why_size, "is not a font the game can use (%s)", TTF_GetError());
    SDL_FreeSurface(sample);
    if (font) TTF_CloseFont(font);
    TTF_Quit();
    return sample != nullptr;
}
