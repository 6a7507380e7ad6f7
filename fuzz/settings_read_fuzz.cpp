// Arbitrary bytes as mok.ini, through everything that reads it: the file
// read, the key lookup and integer reading of every key the game has and of
// extra keys, the window and labels start-up takes from the values, and the
// graphics page stepping them and writing them back.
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

static int fuzz_mute, fuzz_volume;
// The game's keys and two extra ones, as a game that adds settings has them.
static const SettingsKey fuzz_keys[] = {
    {SETTINGS_VIDEO, "videomode", &video_mode, 1, INT_MIN, INT_MAX},
    {SETTINGS_VIDEO, "videoresolution", &video_resolution, 1, INT_MIN, INT_MAX},
    {SETTINGS_EXTRA, "mute", &fuzz_mute, 0, 0, 1},
    {SETTINGS_EXTRA, "volume", &fuzz_volume, 96, 0, 128},
};

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_enter_folder();
    settings_locate(1);
    settings_use_keys(fuzz_keys, 4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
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
    fuzz_check(fuzz_mute >= 0 && fuzz_mute <= 1, "mute in its range");
    fuzz_check(fuzz_volume >= 0 && fuzz_volume <= 128, "volume in its range");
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

    // The graphics page steps each setting from the values read and writes
    // them; what it writes reads back the same.
    menu_reset();
    menu_page = MENU_PAGE_GRAPHICS;
    menu_cursor = size > 0 && (data[0] & 1) ? 2 : 1;
    input_released[input_key_index(size > 1 && (data[1] & 1) ? SDLK_LEFT : SDLK_RIGHT)] = 1;
    menu_step();
    int mode = video_mode, resolution = video_resolution;
    int mute = fuzz_mute, volume = fuzz_volume;
    fuzz_check(settings_save_error() == nullptr, "the save works");
    settings_load(&width, &height, &flags);
    fuzz_check(video_mode == mode && video_resolution == resolution && fuzz_mute == mute &&
                   fuzz_volume == volume,
               "the written file reads back the same values");
    return 0;
}
