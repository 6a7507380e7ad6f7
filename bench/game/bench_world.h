// Shared by the game's benchmarks: a scratch working folder that sees the
// build's asset set, with a settings file choosing the window, a clock, and
// one pass of the frame loop.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/textures/texture_table.h"
#include "game/play_frame.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

// Works in a fresh folder linking to BUILD/mok_datos, with mok.ini choosing
// the resolution value. 1 on success.
inline int bench_enter_world(const char *build, int resolution) {
    char name[] = "/tmp/mok_bench_XXXXXX";
    if (!mkdtemp(name) || chdir(name) != 0) return 0;
    std::string assets = std::string(build) + "/mok_datos";
    if (symlink(assets.c_str(), "mok_datos") != 0) return 0;
    FILE *ini = fopen("mok.ini", "w");
    if (!ini) return 0;
    fprintf(ini, "&videomode=1&videoresolution=%d&", resolution);
    fclose(ini);
    return 1;
}

inline double bench_now_ms(void) {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One pass of the frame loop: the frame, the swap, the sweep, the events.
inline void bench_full_frame(void) {
    play_frame(0, 0);
    eng_swap_buffers();
    tex_age_all();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        input_handle_event(&event);
}
