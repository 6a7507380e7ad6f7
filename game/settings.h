// The game's settings and their file mok.ini: one table of keys with the
// globals they fill, where the file lives, reading it at start and writing it
// when a setting changes. The text format is the settings text's.
#pragma once

#include "engine/core/engine.h"

enum {
    SETTINGS_RESOLUTIONS = 5,     // videoresolution 1..5
    SETTINGS_VIDEO_MODES = 2,     // videomode 1 windowed, 2 full screen
    SETTINGS_DEFAULT_WIDTH = 640, // the window when the settings name no table entry
    SETTINGS_DEFAULT_HEIGHT = 480,
};

// How a key of the table is read and written.
enum SettingsKind {
    // The video keys: always written, first. A file without the key reads as 0
    // and any value is kept as read (the menu steps it back into its range).
    SETTINGS_VIDEO,
    // Keys added since: written after the video keys, and only when they differ
    // from their start value. A file without the key, or with a value outside
    // lowest..highest, reads as the start value, so older files read as before.
    SETTINGS_EXTRA,
};

// One key of mok.ini. To add a setting, add one line to settings_keys in
// settings.cpp: {SETTINGS_EXTRA, "name", &global, start, lowest, highest}.
typedef struct SettingsKey {
    int kind;            // SettingsKind
    const char *name;    // the key in the file
    int *value;          // the global it fills
    int start;           // its value before reading, and without a file
    int lowest, highest; // the values an extra key accepts from the file
} SettingsKey;

extern int video_mode;         // 1 windowed, 2 full screen; any value an edited file holds
extern int video_resolution;   // 1..5 into the resolution table; any value an edited file holds
extern char *settings_text;    // last loaded or written settings text (txt_ heap block), or null
extern const char *mode_label; // shown by the graphics page
extern const char *resolution_label;

// The window sizes of videoresolution 1..5, at 0..4: what the game offers
// when the screen is too small for the one the settings ask for.
extern const EngWindowSize settings_window_sizes[SETTINGS_RESOLUTIONS];

extern const SettingsKey settings_keys[];
extern const int settings_key_count;

// Window size of a videoresolution value. 1 for a table entry, 0 (and 640 by
// 480) for anything else.
int settings_resolution_size(int resolution, int *width, int *height);
// Sets mode_label and resolution_label from video_mode and video_resolution;
// a value outside its table leaves its label as it is.
void settings_update_labels(void);

// Every key of the table to its start value, then, for a text (null: no
// file), the value the text gives it.
void settings_apply(const SettingsKey *keys, int count, const char *text);
// The settings text of the keys' current values into out (size bytes). Its
// length, or 0 when it would not fit out or the TXT_MAX characters a reader
// looks at.
int settings_format(const SettingsKey *keys, int count, char *out, int size);

// Makes load and save use another table (tests); null restores the game's.
void settings_use_keys(const SettingsKey *keys, int count);

// The settings file's path; empty when there is no place for it.
const char *settings_path(void);
// Chooses where the file lives: in the working folder when the game's data
// came from there, else in the user's configuration folder.
void settings_locate(int data_in_working_folder);
// Why there is no place for the file (settings_path is empty), in a few
// words ("XDG_CONFIG_HOME is too long a path"); null when there is one.
const char *settings_place_problem(void);

// Reads the settings file (not in safe mode) into the globals of the table and
// settings_text, sets the labels, and gives the window to open: 640 by 480
// windowed when the file is missing, 640 by 480 when it names no table entry
// (full screen still when it asks for it). 1 when the file was read.
int settings_load(int *width, int *height, int *flags);
// Writes the current values at once (they apply at the next start) and keeps
// the text in settings_text; changed names the global the player has just
// set (null: none). A safe-mode start, which read no file, writes only that
// one and keeps every other key as the file on disk holds it. 1 on success;
// 0 when the file could not be written, which then keeps its old content.
int settings_save(const int *changed);
// Why the last save failed, in a few words; null after a successful one.
const char *settings_save_error(void);
// Start-up opened a smaller window than asked for, the screen being smaller
// (eng_offer_window_sizes): told on standard error now, and on the graphics
// page while the game runs (settings_fallback). The settings keep their
// values and the file is not written.
void settings_tell_fallback(int asked_width, int asked_height, int screen_width, int screen_height,
                            int width, int height);
// 1 after settings_tell_fallback since the last settings_load, with the
// screen's size and the window's; else 0 (and zeros).
int settings_fallback(int *screen_width, int *screen_height, int *width, int *height);
