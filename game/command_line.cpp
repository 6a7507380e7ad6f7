/*
 * Answers the command line before any window opens. Safe mode is any argument containing "safe",
 * while the exact words --help or -h and --version make it print a text and tell the caller to
 * end. Help is checked first, so it wins when both are given. For help, the data folder is
 * searched and the settings place located the way a start would. Both results fill the usage
 * text's two %s slots, so the printed paths are where this start would look.
 */
#include "game/command_line.h"

#include "game/data_folder.h"
#include "game/settings.h"
#include "settings/settings_text.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

// Set by the build from the project's version.
#ifndef MOK_VERSION
#define MOK_VERSION "unknown"
#endif

// The whole text is the format string: its two final %s take the data folder, then the settings
// path, and any other percent sign added here must be written %%.
static const char *const COMMAND_LINE_USAGE =
    "Usage: mok [safe] [-h | --help] [--version]\n"
    "\n"
    "Mok " MOK_VERSION " is a small action game. You steer a soft, jelly-like cell\n"
    "through a tall watery cave, where 113 other cells drift. Touching one\n"
    "exchanges matter and colour: your cell grows by fusion, or breaks up and,\n"
    "once too small, starts again. The goal is to grow to size 100.\n"
    "\n"
    "Keys:\n"
    "  arrow keys    steer your cell (also W A S D, a gamepad's stick or hat)\n"
    "  Escape        open and close the menu (the game starts with it open)\n"
    "  P             pause and play on (also a gamepad's start button)\n"
    "  F1            how to play\n"
    "  H             hide or show the marks around the cells\n"
    "  Z             let the camera pull back as your cell grows\n"
    "  M, -, +       sound off and on, quieter, louder\n"
    "  in the menu   arrows to move, Space or Return to choose, Left and Right\n"
    "                to change a video option (applied at the next start)\n"
    "  1, 2, 3       walls, background, shadows on or off\n"
    "  4, 9          background grain on every frame, a burst of grain\n"
    "\n"
    "Arguments:\n"
    "  safe          (or any argument containing it) a 640 by 480 window\n"
    "                without sound, not reading the settings file\n"
    "  -h, --help    this text\n"
    "  --version     the name and version\n"
    "\n"
    "Environment:\n"
    "  MOK_DATA_DIR     the folder of the game's data, searched first\n"
    "  MOK_LOG          when set, the game's log goes to standard error\n"
    "  XDG_CONFIG_HOME  the folder of the settings (~/.config when unset)\n"
    "\n"
    "Files:\n"
    "  The data folder is MOK_DATA_DIR, or else mok_datos in the working\n"
    "  folder, or else the installed one: share/games/mok/mok_datos beside the\n"
    "  games folder that holds the program, or else mok_datos beside the\n"
    "  program itself (a build folder).\n"
    "  The settings file is mok.ini in the working folder when the data comes\n"
    "  from there, else $XDG_CONFIG_HOME/mok/mok.ini.\n"
    "\n"
    "Started here now:\n"
    "  data %s\n"
    "  settings %s\n";

int command_line_safe(int argc, char **argv) {
    // Scanning goes on after a match; with no arguments past the program name the result is 0.
    int found = 0;
    for (int i = 1; i < argc; i++)
        if (argv[i] && txt_find(argv[i], "safe", 0) >= 0) found = 1;
    return found;
}

// 1 when an argument after the program name is exactly one of the two words.
static int command_line_has(int argc, char **argv, const char *word, const char *other) {
    for (int i = 1; i < argc; i++)
        if (argv[i] && (strcmp(argv[i], word) == 0 || (other && strcmp(argv[i], other) == 0)))
            return 1;
    return 0;
}

int command_line_answer(int argc, char **argv, FILE *out) {
    if (command_line_has(argc, argv, "--help", "-h")) {
        // Where this start would find its data and keep its settings.
        char report[DATA_REPORT_CAPACITY];
        int source = data_find(report, sizeof report);
        // Settings are placed in the working folder only when the data was found there, as the
        // usage text describes.
        settings_locate(source == DATA_FROM_WORKING_FOLDER);
        char data[PATH_MAX];
        // A source of 0 means no data folder was found.
        if (!source)
            snprintf(data, sizeof data, "not found");
        else if (!realpath(data_folder(), data))
            snprintf(data, sizeof data, "%s", data_folder());
        char settings[DATA_PATH_CAPACITY];
        // When a problem text is given, it replaces the path, shown as "none (reason)".
        if (settings_place_problem())
            snprintf(settings, sizeof settings, "none (%s)", settings_place_problem());
        else
            snprintf(settings, sizeof settings, "%s", settings_path());
        fprintf(out, COMMAND_LINE_USAGE, data, settings);
        return 1;
    }
    // Reached only when no help word is present.
    if (command_line_has(argc, argv, "--version", nullptr)) {
        fprintf(out, "mok %s\n", MOK_VERSION);
        return 1;
    }
    return 0;
}
