#include "game/data_folder.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Set by the build from the install layout: the program's folder and the
// data folder, both below the prefix.
#ifndef MOK_INSTALL_BINDIR
#define MOK_INSTALL_BINDIR "games"
#endif
#ifndef MOK_INSTALL_DATADIR
#define MOK_INSTALL_DATADIR "share/games/mok/mok_datos"
#endif

static const char *const DATA_WORKING_FOLDER = "mok_datos";

enum { DATA_WHY_CAPACITY = 160 }; // what is wrong with a folder looked in

// A folder is the game's when it holds one of these; whether it holds enough
// of them is start-up's check.
static const char *const data_marks[] = {"mok.ttf", "celula0.png", "mapa1_color.jpg",
                                         "mapa1_colision.jpg"};

static char data_found[DATA_PATH_CAPACITY] = "mok_datos"; // the folder in use
static const char *data_program_override = nullptr;       // the program's path, for tests

const char *data_folder(void) {
    return data_found;
}

void data_set_program(const char *program) {
    data_program_override = program;
}

DataPath data_path(const char *file) {
    DataPath path;
    int n = snprintf(path.text, sizeof path.text, "%s/%s", data_found, file ? file : "");
    if (n < 0 || n >= (int)sizeof path.text) path.text[0] = 0;
    return path;
}

unsigned char *data_read(const char *file, size_t limit, size_t *size, char *why, int why_size) {
    *size = 0;
    DataPath path = data_path(file);
    FILE *in = path.text[0] ? fopen(path.text, "rb") : nullptr;
    if (!in) {
        snprintf(why, (size_t)why_size, "cannot be read (%s)",
                 path.text[0] ? strerror(errno) : "its path is too long");
        return nullptr;
    }
    struct stat info;
    unsigned char *bytes = nullptr;
    if (fstat(fileno(in), &info) != 0 || !S_ISREG(info.st_mode)) {
        snprintf(why, (size_t)why_size, "is not a file");
    } else if ((unsigned long long)info.st_size > limit) {
        snprintf(why, (size_t)why_size, "is too large (%lld bytes; the game reads at most %zu)",
                 (long long)info.st_size, limit);
    } else if (!(bytes = (unsigned char *)malloc(info.st_size > 0 ? (size_t)info.st_size : 1))) {
        snprintf(why, (size_t)why_size, "cannot be read (%s)", strerror(ENOMEM));
    } else if (fread(bytes, 1, (size_t)info.st_size, in) != (size_t)info.st_size) {
        snprintf(why, (size_t)why_size, "cannot be read (%s)",
                 ferror(in) ? strerror(errno) : "it ended early");
        free(bytes);
        bytes = nullptr;
    } else {
        *size = (size_t)info.st_size;
    }
    fclose(in);
    return bytes;
}

// 1 when folder holds the game's files; else what is wrong with it in why,
// with the system's reason where there is one.
static int data_holds_game(const char *folder, char *why, int why_size) {
    struct stat info;
    if (stat(folder, &info) != 0) {
        if (errno == ENOENT)
            snprintf(why, (size_t)why_size, "does not exist");
        else // a link that loops, a folder on the way that cannot be entered
            snprintf(why, (size_t)why_size, "cannot be reached (%s)", strerror(errno));
        return 0;
    }
    if (!S_ISDIR(info.st_mode)) {
        snprintf(why, (size_t)why_size, "is not a folder");
        return 0;
    }
    int error = 0; // why a mark could not be looked at, other than its absence
    for (const char *mark : data_marks) {
        char path[DATA_PATH_CAPACITY];
        snprintf(path, sizeof path, "%s/%s", folder, mark);
        if (stat(path, &info) != 0) {
            if (errno != ENOENT) error = errno;
        } else if (S_ISREG(info.st_mode)) {
            return 1;
        }
    }
    if (error)
        snprintf(why, (size_t)why_size, "cannot be read (%s)", strerror(error));
    else
        snprintf(why, (size_t)why_size, "holds none of the game's files");
    return 0;
}

// The folder of the program, from the kernel's link, which names the real
// file also for a start through a symlink. 0 when it cannot be told.
static int data_program_folder(char *out) {
    if (data_program_override) {
        snprintf(out, DATA_PATH_CAPACITY, "%s", data_program_override);
    } else {
        ssize_t n = readlink("/proc/self/exe", out, DATA_PATH_CAPACITY - 1);
        if (n <= 0) return 0;
        out[n] = 0;
    }
    char *slash = strrchr(out, '/');
    if (!slash) return 0;
    *slash = 0;
    return 1;
}

// The installed data folder of the tree the program's folder belongs to,
// when that is the program folder of an installed tree (<prefix>/games): the
// tree then works wherever it was moved. 0 for a folder anywhere else.
static int data_installed_beside(const char *folder, char *out) {
    size_t folder_len = strlen(folder), bindir_len = strlen(MOK_INSTALL_BINDIR);
    if (folder_len <= bindir_len || folder[folder_len - bindir_len - 1] != '/' ||
        strcmp(folder + folder_len - bindir_len, MOK_INSTALL_BINDIR) != 0)
        return 0;
    int n = snprintf(out, DATA_PATH_CAPACITY, "%.*s/%s", (int)(folder_len - bindir_len - 1), folder,
                     MOK_INSTALL_DATADIR);
    return n > 0 && n < DATA_PATH_CAPACITY;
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
    // What was wrong with MOK_DATA_DIR, told when another folder serves.
    char passed_over[(int)DATA_PATH_CAPACITY + (int)DATA_WHY_CAPACITY] = "";
    const char *named = getenv("MOK_DATA_DIR");
    // A relative MOK_DATA_DIR is taken from the working folder.
    if (named && named[0] &&
        data_join(candidates[count], named[0] == '/' ? "" : cwd, named[0] == '/' ? "" : "/", named))
        sources[count++] = DATA_FROM_ENVIRONMENT;
    else if (named && named[0]) {
        char why[DATA_WHY_CAPACITY];
        snprintf(why, sizeof why, "is %zu characters long, more than a path may have (%d)",
                 strlen(named), DATA_PATH_CAPACITY - 1);
        data_report(report, size, "MOK_DATA_DIR", "", why);
        snprintf(passed_over, sizeof passed_over, "MOK_DATA_DIR %s", why);
    }
    if (data_join(candidates[count], cwd, "/", DATA_WORKING_FOLDER))
        sources[count++] = DATA_FROM_WORKING_FOLDER;
    char program[DATA_PATH_CAPACITY];
    if (data_program_folder(program)) {
        if (data_installed_beside(program, candidates[count]))
            sources[count++] = DATA_BESIDE_PROGRAM;
        // Started in its own folder, the working folder's turn has looked there.
        if (strcmp(program, cwd) != 0 &&
            data_join(candidates[count], program, "/", DATA_WORKING_FOLDER))
            sources[count++] = DATA_IN_PROGRAM_FOLDER;
    }
    for (int k = 0; k < count; k++) {
        char why[DATA_WHY_CAPACITY];
        if (!data_holds_game(candidates[k], why, sizeof why)) {
            int from_environment = sources[k] == DATA_FROM_ENVIRONMENT;
            data_report(report, size, candidates[k], from_environment ? " (MOK_DATA_DIR)" : "",
                        why);
            if (from_environment)
                snprintf(passed_over, sizeof passed_over, "MOK_DATA_DIR names %s, which %s",
                         candidates[k], why);
            continue;
        }
        // The working folder's files keep the relative names the game gives them.
        if (sources[k] == DATA_FROM_WORKING_FOLDER)
            snprintf(data_found, sizeof data_found, "%s", DATA_WORKING_FOLDER);
        else if (!realpath(candidates[k], data_found))
            snprintf(data_found, sizeof data_found, "%s", candidates[k]);
        if (passed_over[0])
            fprintf(stderr, "mok: %s; the data comes from %s\n", passed_over, candidates[k]);
        return sources[k];
    }
    return DATA_NOT_FOUND;
}
