#include "game/settings.h"

#include "engine/core/diagnostics.h"
#include "engine/core/engine.h"
#include "game/game_state.h"
#include "game/goal.h"
#include "game/how_to_play.h"
#include "game/sound_control.h"
#include "game/zoom.h"
#include "settings/settings_text.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    SETTINGS_TEXT_CAPACITY = 1024, // characters of the buffer a text is built in
    SETTINGS_PATH_CAPACITY = 4096,
    SETTINGS_REASON_CAPACITY = 160,
    SETTINGS_KEY_LIMIT = 32, // keys a save of a start that read no file can merge
};

// videoresolution N is entry N - 1 of both.
const EngWindowSize settings_window_sizes[SETTINGS_RESOLUTIONS] = {
    {640, 480}, {800, 600}, {1024, 768}, {1280, 800}, {1280, 1024},
};
static const char *const settings_resolution_labels[SETTINGS_RESOLUTIONS] = {
    "640 x 480", "800 x 600", "1024 x 768", "1280 x 800", "1280 x 1024",
};
// videomode N is entry N - 1.
static const char *const settings_mode_labels[SETTINGS_VIDEO_MODES] = {"Windowed", "Fullscreen"};

int video_mode = 1;
int video_resolution = 1;
char *settings_text = 0;
const char *mode_label = "Windowed";
const char *resolution_label = "640 x 480";

// Every setting of the game, in the order the file is written.
const SettingsKey settings_keys[] = {
    {SETTINGS_VIDEO, "videomode", &video_mode, 1, INT_MIN, INT_MAX},
    {SETTINGS_VIDEO, "videoresolution", &video_resolution, 1, INT_MIN, INT_MAX},
    {SETTINGS_EXTRA, "mute", &sound_muted, 0, 0, 1},
    {SETTINGS_EXTRA, "volume", &sound_volume, SOUND_VOLUME_STEPS, 0, SOUND_VOLUME_STEPS},
    {SETTINGS_EXTRA, "howtoplayseen", &how_to_play_seen, 0, 0, 1},
    {SETTINGS_EXTRA, "zoom", &zoom_on, 0, 0, 1},
    {SETTINGS_EXTRA, "goaltime", &record_goal_tenths, 0, 0, INT_MAX},
    {SETTINGS_EXTRA, "largestsize", &record_size_tenths, 0, 0, INT_MAX},
    {SETTINGS_EXTRA, "recordseal", &record_seal, 0, 0, INT_MAX},
};
const int settings_key_count = (int)(sizeof settings_keys / sizeof settings_keys[0]);
static_assert(sizeof settings_keys / sizeof settings_keys[0] <= SETTINGS_KEY_LIMIT,
              "a save can merge every key of the game");

static char settings_file[SETTINGS_PATH_CAPACITY] = "mok.ini"; // empty: no place for it
static const char *settings_no_place = nullptr;                // then why, in a few words
static int settings_in_user_folder = 0; // the file's folder is made on the first save
// A safe-mode start leaves the file unread and plays with values of its own;
// its saves then keep every key as the file on disk holds it but the one the
// player changed, so that none of the saved settings is lost.
static int settings_file_unread = 0;
static char settings_error[SETTINGS_REASON_CAPACITY]; // why the last save failed
// A window smaller than the settings ask for, opened because the screen is:
// the screen's size and the window's (settings_tell_fallback).
static struct {
    int told;
    int screen_width, screen_height, width, height;
} settings_fell_back;
static int settings_failed = 0;

int settings_resolution_size(int resolution, int *width, int *height) {
    int inside = resolution >= 1 && resolution <= SETTINGS_RESOLUTIONS;
    *width = inside ? settings_window_sizes[resolution - 1].width : SETTINGS_DEFAULT_WIDTH;
    *height = inside ? settings_window_sizes[resolution - 1].height : SETTINGS_DEFAULT_HEIGHT;
    return inside;
}

void settings_update_labels(void) {
    if (video_mode >= 1 && video_mode <= SETTINGS_VIDEO_MODES)
        mode_label = settings_mode_labels[video_mode - 1];
    if (video_resolution >= 1 && video_resolution <= SETTINGS_RESOLUTIONS)
        resolution_label = settings_resolution_labels[video_resolution - 1];
}

// The value a settings text gives a key, by the rules of its kind. An extra
// key's value must be written as a number: "x" is not read as 0.
static int settings_read_key(const SettingsKey *key, const char *text) {
    char *found = txt_get(text, key->name);
    int value = txt_to_int(found); // a missing key reads as 0
    int number = found && (isdigit((unsigned char)found[0]) ||
                           (found[0] == '-' && isdigit((unsigned char)found[1])));
    txt_free(found);
    if (key->kind == SETTINGS_VIDEO) return value;
    return number && value >= key->lowest && value <= key->highest ? value : key->start;
}

void settings_apply(const SettingsKey *keys, int count, const char *text) {
    for (int k = 0; k < count; k++)
        *keys[k].value = text ? settings_read_key(&keys[k], text) : keys[k].start;
}

int settings_format(const SettingsKey *keys, int count, char *out, int size) {
    int len = 0;
    for (int k = 0; k < count; k++) {
        const SettingsKey *key = &keys[k];
        if (key->kind == SETTINGS_EXTRA && *key->value == key->start) continue;
        int n = snprintf(out + len, (size_t)(size - len), "&%s=%d", key->name, *key->value);
        if (n < 0 || n >= size - len) return 0;
        len += n;
    }
    if (len + 1 >= size) return 0;
    out[len++] = '&';
    out[len] = 0;
    // A reader looks at TXT_MAX characters; a longer text would lose keys.
    return len <= TXT_MAX ? len : 0;
}

// The table load and save use: the game's, or one a test installs.
static const SettingsKey *settings_table = settings_keys;
static int settings_table_count = settings_key_count;

void settings_use_keys(const SettingsKey *keys, int count) {
    settings_table = keys ? keys : settings_keys;
    settings_table_count = keys ? count : settings_key_count;
}

const char *settings_path(void) {
    return settings_file;
}

// Copies the pieces into settings_file; an empty path when they do not fit,
// told as the folder, named by where it came from, being too long.
static void settings_set_path(const char *folder, const char *below, const char *too_long) {
    int n = snprintf(settings_file, sizeof settings_file, "%s%s", folder, below);
    int fits = n >= 0 && n < (int)sizeof settings_file;
    if (!fits) settings_file[0] = 0;
    settings_no_place = fits ? nullptr : too_long;
}

void settings_locate(int data_in_working_folder) {
    settings_in_user_folder = !data_in_working_folder;
    if (data_in_working_folder) {
        settings_set_path("mok.ini", "", nullptr);
        return;
    }
    // A relative XDG_CONFIG_HOME is to be ignored, as an unset one is.
    const char *config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        settings_set_path(config, "/mok/mok.ini", "XDG_CONFIG_HOME is too long a path");
        return;
    }
    const char *home = getenv("HOME");
    if (!home || home[0] != '/') {
        const struct passwd *user = getpwuid(getuid());
        home = user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : nullptr;
    }
    if (home) {
        settings_set_path(home, "/.config/mok/mok.ini", "the home folder is too long a path");
    } else {
        settings_file[0] = 0;
        settings_no_place = "no home folder";
    }
}

const char *settings_place_problem(void) {
    return settings_file[0] ? nullptr : settings_no_place;
}

// A few words on why path could not be used, from what lies there and the
// error of the failed call; short enough for one line of the menu.
static void settings_describe(const char *path, int error, char *out, int size) {
    struct stat info, link;
    const char *kind = nullptr;
    if (stat(path, &info) == 0) {
        if (S_ISDIR(info.st_mode))
            kind = "is a folder";
        else if (S_ISFIFO(info.st_mode))
            kind = "is a FIFO";
        else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            kind = "is a device";
        else if (S_ISSOCK(info.st_mode))
            kind = "is a socket";
    } else if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        kind = "is a dangling link";
    }
    if (kind)
        snprintf(out, (size_t)size, "the settings file %s", kind);
    else
        snprintf(out, (size_t)size, "%s", strerror(error));
}

int settings_load(int *width, int *height, int *flags) {
    settings_apply(settings_table, settings_table_count, nullptr);
    mode_label = settings_mode_labels[0];
    resolution_label = settings_resolution_labels[0];
    settings_fell_back = {};
    *width = SETTINGS_DEFAULT_WIDTH;
    *height = SETTINGS_DEFAULT_HEIGHT;
    *flags = 0;
    settings_file_unread = safe_mode;
    // What a save cut short left beside the file goes, in safe mode too.
    if (settings_file[0]) txt_remove_leftover(settings_file);
    if (safe_mode) return 0;
    char *text = settings_file[0] ? txt_load_file(settings_file) : nullptr;
    if (!text) {
        char reason[SETTINGS_REASON_CAPACITY];
        settings_describe(settings_file, settings_file[0] ? errno : ENOENT, reason, sizeof reason);
        log_text("mok: default settings, as ");
        log_text(settings_file[0] ? settings_file : "the settings file");
        log_text(" cannot be read: ");
        log_text(reason);
        log_text("\n");
        return 0;
    }
    txt_free(settings_text);
    settings_text = text;
    settings_apply(settings_table, settings_table_count, text);
    settings_resolution_size(video_resolution, width, height);
    if (video_mode == 2) *flags = ENG_FULLSCREEN;
    settings_update_labels();
    return 1;
}

// Makes every missing folder above the settings file, private to the user.
static int settings_make_folders(void) {
    char path[SETTINGS_PATH_CAPACITY];
    snprintf(path, sizeof path, "%s", settings_file);
    for (char *p = path + 1; *p; p++) {
        if (*p != '/') continue;
        *p = 0;
        int made = mkdir(path, 0700) == 0 || errno == EEXIST;
        *p = '/';
        if (!made) return 0;
    }
    return 1;
}

// The keys of a save in a start that read no file: the values the file on
// disk holds (the start values without one), but the changed one's. 1, or 0
// for a table larger than keys.
static int settings_merge_disk(const int *changed, SettingsKey *keys, int *values, int size) {
    if (settings_table_count > size) return 0;
    char *disk = settings_file[0] ? txt_load_file(settings_file) : nullptr;
    for (int k = 0; k < settings_table_count; k++) {
        const SettingsKey *key = &settings_table[k];
        keys[k] = *key;
        keys[k].value = &values[k];
        values[k] = key->value == changed ? *changed
                    : disk                ? settings_read_key(key, disk)
                                          : key->start;
    }
    txt_free(disk);
    return 1;
}

int settings_save(const int *changed) {
    const SettingsKey *table = settings_table;
    SettingsKey merged[SETTINGS_KEY_LIMIT];
    int values[SETTINGS_KEY_LIMIT];
    if (settings_file_unread)
        table = settings_merge_disk(changed, merged, values, SETTINGS_KEY_LIMIT) ? merged : nullptr;
    char *text = table ? txt_alloc(SETTINGS_TEXT_CAPACITY) : nullptr;
    if (text && !settings_format(table, settings_table_count, text, SETTINGS_TEXT_CAPACITY + 1)) {
        txt_free(text);
        text = nullptr;
    }
    txt_free(settings_text);
    settings_text = text;
    int saved = 0;
    const char *problem = nullptr;
    if (!text)
        problem = "the settings do not fit the file";
    else if (!settings_file[0])
        problem = settings_no_place;
    else
        saved = (!settings_in_user_folder || settings_make_folders()) &&
                txt_write_file(settings_file, text) > 0;
    settings_failed = !saved;
    if (saved) return 1;
    if (problem)
        snprintf(settings_error, sizeof settings_error, "%s", problem);
    else
        settings_describe(settings_file, errno, settings_error, sizeof settings_error);
    fprintf(stderr, "mok: could not save the settings to %s: %s\n",
            settings_file[0] ? settings_file : "the settings file", settings_error);
    return 0;
}

const char *settings_save_error(void) {
    return settings_failed ? settings_error : nullptr;
}

void settings_tell_fallback(int asked_width, int asked_height, int screen_width, int screen_height,
                            int width, int height) {
    settings_fell_back = {1, screen_width, screen_height, width, height};
    fprintf(stderr,
            "mok: the %d by %d window of the settings is larger than the %d by %d screen; the "
            "game runs at %d by %d, and the settings keep their choice\n",
            asked_width, asked_height, screen_width, screen_height, width, height);
}

int settings_fallback(int *screen_width, int *screen_height, int *width, int *height) {
    *screen_width = settings_fell_back.screen_width;
    *screen_height = settings_fell_back.screen_height;
    *width = settings_fell_back.width;
    *height = settings_fell_back.height;
    return settings_fell_back.told;
}
