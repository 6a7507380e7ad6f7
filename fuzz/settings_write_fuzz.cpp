// The settings writer's round trip: any values of the game's keys and of
// extra keys, written through the settings file, read back the same; the
// text written is what a reader sees whole.
#include "game/game_state.h"
#include "game/settings.h"
#include "settings/settings_text.h"
#include "fuzz/fuzz_support.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int fuzz_extra[3];
// The game's keys and extra ones, with ranges that take any int or few.
static const SettingsKey fuzz_keys[] = {
    {SETTINGS_VIDEO, "videomode", &video_mode, 1, INT_MIN, INT_MAX},
    {SETTINGS_VIDEO, "videoresolution", &video_resolution, 1, INT_MIN, INT_MAX},
    {SETTINGS_EXTRA, "mute", &fuzz_extra[0], 0, 0, 1},
    {SETTINGS_EXTRA, "volume", &fuzz_extra[1], 96, 0, 128},
    {SETTINGS_EXTRA, "anything", &fuzz_extra[2], -7, INT_MIN, INT_MAX},
};
enum { FUZZ_KEYS = 5 };

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_enter_folder();
    settings_locate(1);
    settings_use_keys(fuzz_keys, FUZZ_KEYS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input is the values in decimal, one after another ("1 3 1 40 -7");
    // any other byte ends a number, and digits past 32 bits wrap. An extra
    // key takes its value into its range.
    int values[FUZZ_KEYS] = {0};
    int k = 0, digits = 0, negative = 0;
    unsigned number = 0;
    for (size_t i = 0; i <= size && k < FUZZ_KEYS; i++) {
        int c = i < size ? data[i] : ' ';
        if (c >= '0' && c <= '9') {
            number = number * 10 + (unsigned)(c - '0');
            digits++;
        } else if (c == '-' && !digits) {
            negative = 1;
        } else {
            if (digits) values[k++] = (int)(negative ? 0u - number : number);
            number = 0;
            digits = negative = 0;
        }
    }
    for (k = 0; k < FUZZ_KEYS; k++) {
        const SettingsKey *key = &fuzz_keys[k];
        long long span = (long long)key->highest - key->lowest + 1;
        long long value = values[k];
        if (key->kind == SETTINGS_EXTRA) value = key->lowest + ((value % span) + span) % span;
        *key->value = (int)value;
    }
    int wanted[FUZZ_KEYS];
    for (int k = 0; k < FUZZ_KEYS; k++)
        wanted[k] = *fuzz_keys[k].value;

    safe_mode = 0;
    fuzz_check(settings_save(nullptr) == 1, "the save works");
    fuzz_check(settings_text && txt_len(settings_text) <= TXT_MAX, "the text fits what is read");
    char *file = txt_read_file(settings_path());
    fuzz_check(file && strcmp(file, settings_text) == 0, "the file holds the text");
    txt_free(file);
    for (int k = 0; k < FUZZ_KEYS; k++)
        *fuzz_keys[k].value = ~wanted[k];
    int width, height, flags;
    fuzz_check(settings_load(&width, &height, &flags) == 1, "the file is read");
    for (int k = 0; k < FUZZ_KEYS; k++)
        fuzz_check(*fuzz_keys[k].value == wanted[k], "every key reads back its value");
    return 0;
}
