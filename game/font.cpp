#include "game/font.h"

#include "engine/text/ttf_text.h"
#include "game/asset_check.h"
#include "game/data_folder.h"

#include <stdlib.h>

enum {
    FONT_WHY_CAPACITY = 256,
};

// No font the game draws with comes near this; a larger file is not one.
static const size_t FONT_LIMIT_BYTES = 64u << 20;

static struct {
    unsigned char *bytes; // the font file as read, kept until the game ends
    size_t size;
} font;

int font_load(char *why, int why_size) {
    if (font.bytes) return 1;
    char reason[FONT_WHY_CAPACITY];
    size_t size = 0;
    unsigned char *bytes = data_read(FONT_FILE, FONT_LIMIT_BYTES, &size, reason, sizeof reason);
    if (bytes && !asset_check_font(bytes, size, reason, sizeof reason)) {
        free(bytes);
        bytes = nullptr;
    }
    if (!bytes) {
        if (why) snprintf(why, (size_t)why_size, "%s", reason);
        return 0;
    }
    font.bytes = bytes;
    font.size = size;
    return 1;
}

SDL_RWops *font_reader(void) {
    return font.bytes ? SDL_RWFromConstMem(font.bytes, (int)font.size) : nullptr;
}

int font_open(int points) {
    return ttf_open_rw(font_reader(), points);
}

void font_forget(void) {
    free(font.bytes);
    font = {};
}
