// Arbitrary bytes as mok.ini, through everything that reads it: the file
// read, the key walk, lookup and integer reading of every key the game has
// (and of two extra keys besides), the window and labels start-up takes from
// the values, and the graphics page stepping them and writing them back.
#include "engine/core/input.h"
#include "game/game_state.h"
#include "game/menu.h"
#include "game/settings.h"
#include "settings/settings_text.h"
#include "fuzz/fuzz_support.h"

#include <SDL.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { FUZZ_KEY_CAPACITY = 64 };

static int fuzz_mute, fuzz_volume;
// Two extra keys as a game that adds settings has them; they follow the
// game's own keys in the second table each input is read with.
static const SettingsKey fuzz_extras[] = {
    {SETTINGS_EXTRA, "mute", &fuzz_mute, 0, 0, 1},
    {SETTINGS_EXTRA, "volume", &fuzz_volume, 96, 0, 128},
};
static SettingsKey fuzz_keys[FUZZ_KEY_CAPACITY];
static int fuzz_key_count;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_enter_folder();
    settings_locate(1);
    if (settings_key_count + 2 > FUZZ_KEY_CAPACITY) abort();
    for (int k = 0; k < settings_key_count; k++)
        fuzz_keys[fuzz_key_count++] = settings_keys[k];
    for (const SettingsKey &extra : fuzz_extras)
        fuzz_keys[fuzz_key_count++] = extra;
    return 0;
}

// Every extra key of the table holds a value of its range.
static int fuzz_extras_in_range(const SettingsKey *keys, int count) {
    for (int k = 0; k < count; k++)
        if (keys[k].kind == SETTINGS_EXTRA &&
            (*keys[k].value < keys[k].lowest || *keys[k].value > keys[k].highest))
            return 0;
    return 1;
}

// The input as mok.ini, read at start and stepped by the graphics page, with
// the keys of this table.
static void fuzz_read_with(const SettingsKey *keys, int count, const uint8_t *data, size_t size) {
    settings_use_keys(keys, count);
    FILE *file = fopen("mok.ini", "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);

    // Start-up: the file read, the keys, the window and the labels.
    safe_mode = 0;
    int width = 0, height = 0, flags = 0;
    fuzz_check(settings_load(&width, &height, &flags) == 1, "a regular file is read");
    int inside = settings_resolution_size(video_resolution, &width, &height);
    fuzz_check(width >= 640 && height >= 480 && (inside || width == 640),
               "a window from the table");
    fuzz_check(fuzz_extras_in_range(keys, count), "extra keys in their ranges");
    fuzz_check(mode_label && resolution_label, "labels");

    // The text as the reader sees it: every segment of it, cursor by cursor.
    int start = -1, eq = -1, end = -1, segments = 0;
    do {
        char *key = txt_next_pair(settings_text, &start, &eq, &end);
        char *value = key ? txt_get(settings_text, key) : nullptr;
        txt_to_int(value);
        txt_free(value);
        txt_free(key);
        fuzz_check(++segments <= TXT_MAX + 1, "the walk ends");
    } while (start != -1);

    // The graphics page steps a setting from the values read and writes them
    // all; what it writes reads back the same.
    menu_reset();
    menu_page = MENU_PAGE_GRAPHICS;
    menu_cursor = size > 0 && (data[0] & 1) ? 2 : 1;
    input_released[input_key_index(size > 1 && (data[1] & 1) ? SDLK_LEFT : SDLK_RIGHT)] = 1;
    menu_step();
    fuzz_check(settings_save_error() == nullptr, "the save works");
    int written[FUZZ_KEY_CAPACITY];
    for (int k = 0; k < count; k++)
        written[k] = *keys[k].value;
    settings_load(&width, &height, &flags);
    for (int k = 0; k < count; k++)
        fuzz_check(*keys[k].value == written[k], "the written file reads back the same values");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_read_with(settings_keys, settings_key_count, data, size);
    fuzz_read_with(fuzz_keys, fuzz_key_count, data, size);
    return 0;
}
