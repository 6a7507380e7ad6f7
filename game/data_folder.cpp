#include "game/data_folder.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Set by the build from the install layout: the program's folder and the
// data folder below the prefix, and the prefix itself.
#ifndef MOK_INSTALL_PREFIX
#define MOK_INSTALL_PREFIX "/usr/local"
#endif
#ifndef MOK_INSTALL_BINDIR
#define MOK_INSTALL_BINDIR "games"
#endif
#ifndef MOK_INSTALL_DATADIR
#define MOK_INSTALL_DATADIR "share/games/mok/mok_datos"
#endif

static const char *const DATA_NAME_PREFIX = "mok_datos/"; // how the game names its files
static const char *const DATA_WORKING_FOLDER = "mok_datos";

// A folder is the game's when it holds one of these; whether it holds enough
// of them is start-up's check.
static const char *const data_marks[] = {"mok.ttf", "celula0.png", "mapa1_color.jpg",
                                         "mapa1_colision.jpg"};

static char data_found[DATA_PATH_CAPACITY] = "mok_datos"; // the folder in use
static const char *data_program_override = nullptr;       // the program's path, for tests
static const char *data_installed_override = nullptr;
static char data_installed[DATA_PATH_CAPACITY] = MOK_INSTALL_PREFIX "/" MOK_INSTALL_DATADIR;

const char *data_folder(void) {
    return data_found;
}

const char *data_installed_folder(void) {
    return data_installed_override ? data_installed_override : data_installed;
}

void data_set_places(const char *program, const char *installed) {
    data_program_override = program;
    data_installed_override = installed;
}

DataPath data_path(const char *name) {
    DataPath path;
    size_t prefix = strlen(DATA_NAME_PREFIX);
    int n = strncmp(name, DATA_NAME_PREFIX, prefix) == 0
                ? snprintf(path.text, sizeof path.text, "%s/%s", data_found, name + prefix)
                : snprintf(path.text, sizeof path.text, "%s", name);
    if (n < 0 || n >= (int)sizeof path.text) path.text[0] = 0;
    return path;
}

// 1 when folder holds the game's files; else what is wrong with it in why.
static int data_holds_game(const char *folder, const char **why) {
    struct stat info;
    if (stat(folder, &info) != 0) {
        *why = "does not exist";
        return 0;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = "is not a folder";
        return 0;
    }
    for (const char *mark : data_marks) {
        char path[DATA_PATH_CAPACITY];
        snprintf(path, sizeof path, "%s/%s", folder, mark);
        if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) return 1;
    }
    *why = "holds none of the game's files";
    return 0;
}

// The installed data folder relative to the program, when the program sits in
// the program folder of an installed tree (<prefix>/games/mok): the tree then
// works wherever it was moved. 0 for a program anywhere else.
static int data_beside_program(char *out, int size) {
    char program[DATA_PATH_CAPACITY];
    if (data_program_override) {
        snprintf(program, sizeof program, "%s", data_program_override);
    } else {
        // The kernel's link names the real file, also for a start through a symlink.
        ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
        if (n <= 0) return 0;
        program[n] = 0;
    }
    char *slash = strrchr(program, '/');
    if (!slash) return 0;
    *slash = 0; // the program's folder
    size_t folder_len = strlen(program), bindir_len = strlen(MOK_INSTALL_BINDIR);
    if (folder_len <= bindir_len || program[folder_len - bindir_len - 1] != '/' ||
        strcmp(program + folder_len - bindir_len, MOK_INSTALL_BINDIR) != 0)
        return 0;
    program[folder_len - bindir_len - 1] = 0; // the prefix
    int n = snprintf(out, (size_t)size, "%s/%s", program, MOK_INSTALL_DATADIR);
    return n > 0 && n < size;
}

// a, b and c joined into a path; 0 when they do not fit.
static int data_join(char *out, const char *a, const char *b, const char *c) {
    int n = snprintf(out, DATA_PATH_CAPACITY, "%s%s%s", a, b, c);
    return n >= 0 && n < DATA_PATH_CAPACITY;
}

// Appends one line to the report.
static void data_report(char *report, int size, const char *folder, const char *what,
                        const char *why) {
    int used = (int)strlen(report);
    if (used < size)
        snprintf(report + used, (size_t)(size - used), "  %s%s: %s\n", folder, what, why);
}

int data_find(char *report, int size) {
    report[0] = 0;
    char cwd[DATA_PATH_CAPACITY];
    if (!getcwd(cwd, sizeof cwd)) snprintf(cwd, sizeof cwd, ".");
    char candidates[4][DATA_PATH_CAPACITY];
    int sources[4], count = 0;
    const char *named = getenv("MOK_DATA_DIR");
    // A relative MOK_DATA_DIR is taken from the working folder.
    if (named && named[0] &&
        data_join(candidates[count], named[0] == '/' ? "" : cwd, named[0] == '/' ? "" : "/", named))
        sources[count++] = DATA_FROM_ENVIRONMENT;
    if (data_join(candidates[count], cwd, "/", DATA_WORKING_FOLDER))
        sources[count++] = DATA_FROM_WORKING_FOLDER;
    if (data_beside_program(candidates[count], DATA_PATH_CAPACITY))
        sources[count++] = DATA_BESIDE_PROGRAM;
    // The build's own prefix, unless the program already sits there.
    if ((count == 0 || sources[count - 1] != DATA_BESIDE_PROGRAM ||
         strcmp(candidates[count - 1], data_installed_folder()) != 0) &&
        data_join(candidates[count], "", "", data_installed_folder()))
        sources[count++] = DATA_FROM_PREFIX;
    const char *passed_over = nullptr; // what was wrong with MOK_DATA_DIR
    for (int k = 0; k < count; k++) {
        const char *why = nullptr;
        if (!data_holds_game(candidates[k], &why)) {
            data_report(report, size, candidates[k],
                        sources[k] == DATA_FROM_ENVIRONMENT ? " (MOK_DATA_DIR)" : "", why);
            if (sources[k] == DATA_FROM_ENVIRONMENT) passed_over = why;
            continue;
        }
        // The working folder's files keep the relative names the game gives them.
        if (sources[k] == DATA_FROM_WORKING_FOLDER)
            snprintf(data_found, sizeof data_found, "%s", DATA_WORKING_FOLDER);
        else if (!realpath(candidates[k], data_found))
            snprintf(data_found, sizeof data_found, "%s", candidates[k]);
        if (passed_over)
            fprintf(stderr, "mok: MOK_DATA_DIR names %s, which %s; the data comes from %s\n",
                    candidates[0], passed_over, candidates[k]);
        return sources[k];
    }
    return DATA_NOT_FOUND;
}
