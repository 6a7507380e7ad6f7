// Where the game's files are: the data folder, searched once at start, and
// the paths of the files below it. The game names its files as
// "mok_datos/<file>"; data_path maps such a name into the folder found.
#pragma once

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
    DATA_FROM_PREFIX,         // the installed folder of the prefix the game was built for
};

// A file's path, held by value so callers need no buffer of their own.
typedef struct DataPath {
    char text[DATA_PATH_CAPACITY];
} DataPath;

// Searches the data folder: MOK_DATA_DIR, mok_datos in the working folder,
// the installed folder beside the program, the installed folder of the build's
// prefix. The first that holds the game's files is used from then on. Its
// DataSource; DATA_NOT_FOUND, with the folders looked in and what was wrong
// with each written to report (size bytes), when none does. A MOK_DATA_DIR
// passed over is told on standard error.
int data_find(char *report, int size);
// The data folder in use: "mok_datos" (in the working folder) until
// data_find has found another.
const char *data_folder(void);
// The path of a file the game names "mok_datos/<file>": <file> in the data
// folder. Other names are returned as they are; a path too long is empty.
DataPath data_path(const char *name);
// The installed data folders the search looks in (for the usage text).
const char *data_installed_folder(void);
// Makes the search take these paths for the program's own path and the
// installed folder (tests); null restores the real ones.
void data_set_places(const char *program, const char *installed);
