// Where the game's files are: the data folder, searched once at start, and
// the paths of the files below it. Every file of the game is named by its
// name in the data folder ("mok.ttf") and opened by the path data_path gives:
// no file of the game is opened by a name of its own.
#pragma once

#include <stddef.h>

enum {
    DATA_PATH_CAPACITY = 4096,
    DATA_REPORT_CAPACITY = 4096, // characters of the report of a failed search
};

// Where the data folder was found, in the order of the search.
enum DataSource {
    DATA_NOT_FOUND = 0,
    DATA_FROM_ENVIRONMENT,    // the folder MOK_DATA_DIR names
    DATA_FROM_WORKING_FOLDER, // mok_datos in the working folder
    DATA_BESIDE_PROGRAM,      // the installed folder, found from the program's own path
    DATA_IN_PROGRAM_FOLDER,   // mok_datos in the program's own folder (a build folder)
};

// A file's path, held by value so callers need no buffer of their own.
typedef struct DataPath {
    char text[DATA_PATH_CAPACITY];
} DataPath;

// Searches the data folder: MOK_DATA_DIR, mok_datos in the working folder,
// the installed folder of the tree the program sits in, mok_datos in the
// program's own folder. The first that holds the game's files is used from
// then on; no folder of another copy of the game is ever looked in. Its
// DataSource; DATA_NOT_FOUND, with the folders looked in and what was wrong
// with each written to report (size bytes), when none does. A MOK_DATA_DIR
// passed over is told on standard error.
int data_find(char *report, int size);
// The data folder in use: "mok_datos" (in the working folder) until
// data_find has found another.
const char *data_folder(void);
// The path of the file of that name in the data folder; empty when it
// would be too long.
DataPath data_path(const char *file);
// The whole file of that name in the data folder, in a new malloc block of
// *size bytes (the caller frees it). Null for a file that cannot be read or
// holds more than limit bytes, with the reason, a phrase that follows the
// file's path ("cannot be read (No such file or directory)"), in why.
unsigned char *data_read(const char *file, size_t limit, size_t *size, char *why, int why_size);
// Makes the search take this path for the program's own (tests); null
// restores the real one.
void data_set_program(const char *program);
