// What the fuzz targets share: a working folder of their own, and a check
// that reports a broken rule as a finding.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// The target's folder, in memory where there is such a file system (every
// settings save syncs the disk), removed with mok.ini at exit.
inline char fuzz_folder[64];
inline void fuzz_clean_up(void) {
    unlink("mok.ini");
    rmdir(fuzz_folder);
}
inline void fuzz_enter_folder(void) {
    snprintf(fuzz_folder, sizeof fuzz_folder, "/dev/shm/mok_fuzz_XXXXXX");
    if (!mkdtemp(fuzz_folder)) {
        snprintf(fuzz_folder, sizeof fuzz_folder, "/tmp/mok_fuzz_XXXXXX");
        if (!mkdtemp(fuzz_folder)) abort();
    }
    if (chdir(fuzz_folder) != 0) abort();
    atexit(fuzz_clean_up);
}

// A rule the input broke: libFuzzer keeps the input and the run fails.
inline void fuzz_check(int ok, const char *what) {
    if (ok) return;
    fprintf(stderr, "fuzz rule broken: %s\n", what);
    abort();
}
