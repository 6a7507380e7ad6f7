// Helpers shared by the game's tests: a fresh working folder per test (the
// game reads mok.ini and mok_datos from the working folder), a stepped clock,
// and key releases queued as SDL's events would leave them.
#pragma once

#include "engine/core/clock.h"
#include "engine/core/input.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

// Makes a new empty folder and works in it until destroyed.
struct ScratchDir {
    std::string old_dir;
    std::string path;
    ScratchDir() {
        char cwd[4096];
        old_dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
        char name[] = "/tmp/mok_game_test_XXXXXX";
        path = mkdtemp(name) ? name : "/tmp";
        if (chdir(path.c_str()) != 0) perror("chdir");
    }
    ~ScratchDir() {
        if (chdir(old_dir.c_str()) != 0) perror("chdir");
        std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0) perror("rm");
    }
};

inline void write_file(const char *path, const std::string &content) {
    FILE *file = fopen(path, "wb");
    if (!file) return;
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

inline std::string read_file(const char *path) {
    std::string content;
    FILE *file = fopen(path, "rb");
    if (!file) return "<missing>";
    int c;
    while ((c = fgetc(file)) != EOF)
        content += (char)c;
    fclose(file);
    return content;
}

// A clock that only moves when the test says so; sleeps are recorded.
inline Uint32 stepped_now = 0;
inline Uint32 stepped_slept = 0;
inline Uint32 stepped_ticks(void) {
    return stepped_now;
}
inline void stepped_delay(Uint32 ms) {
    stepped_slept += ms;
}
inline void use_stepped_clock(Uint32 now) {
    stepped_now = now;
    stepped_slept = 0;
    eng_set_clock(stepped_ticks, stepped_delay);
}

// Counts n releases of a key, as n presses between two frames would.
inline void release_key(int sdl_key, int n = 1) {
    input_released[input_key_index(sdl_key)] += n;
}
inline int pending_releases(int sdl_key) {
    return input_released[input_key_index(sdl_key)];
}
