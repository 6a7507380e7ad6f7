// The play frame's body with the full world, pacing off, split into the
// cell step, the level animation and the drawing, beside an empty frame
// (clear and swap) in the same run.
// Usage: frame_bench BUILD_DIR RESOLUTION (1: 640 x 480, 3: 1024 x 768).
#include "bench/game/bench_world.h"
#include "engine/camera/camera.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/screen.h"
#include "engine/textures/render_target.h"
#include "engine/textures/texture_table.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/game_state.h"
#include "game/play_frame.h"
#include "game/startup.h"

#include <SDL.h>
#include <algorithm>
#include <vector>

enum {
    WARM_UP_FRAMES = 60,
    MEASURED_FRAMES = 200,
};

// Every call of the clock is a step later, so no frame waits.
static Uint32 bench_clock = 0;
static Uint32 bench_ticks(void) {
    return bench_clock += PLAY_STEP_MS;
}
static void bench_delay(Uint32) {}

// What the frame loop does around the callback.
static void finish_pass(void) {
    eng_swap_buffers();
    tex_age_all();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        input_handle_event(&event);
}

static void full_frame(void) {
    play_frame(0, 0);
    finish_pass();
}

static void empty_frame(void) {
    rtt_begin(RTT_CLEAR);
    rtt_end();
    finish_pass();
}

// The cell step with the camera looking away: every cell tile is culled
// before any GL call, leaving the simulation's own cost.
static void cell_step(void) {
    cam_set_position(main_camera, 50.0f, 50.0f, -0.5f);
    cam_apply(main_camera);
    cell_update_all(player_cell, 0, 0, 0, 0, level_mesh);
    cue_fusion1 = cue_fusion2 = cue_fusion3 = cue_fragment = respawn_request = 0;
}

static void level_animation(void) {
    play_animate_level(bench_clock += PLAY_STEP_MS);
}

static double median_ms(void (*body)(void)) {
    std::vector<double> times;
    for (int k = 0; k < MEASURED_FRAMES; k++) {
        double start = bench_now_ms();
        body();
        times.push_back(bench_now_ms() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int main(int argc, char **argv) {
    int resolution = argc > 2 ? atoi(argv[2]) : 1;
    // As the user set it: the engine sets it for windowed starts when unset.
    const char *scaling = getenv("SDL12COMPAT_OPENGL_SCALING");
    if (argc < 2 || !bench_enter_world(argv[1], resolution)) {
        fprintf(stderr, "usage: frame_bench BUILD_DIR RESOLUTION\n");
        return 1;
    }
    char program[] = "mok";
    char *args[] = {program, nullptr};
    if (!startup_begin(1, args)) return 1;
    startup_load_world();
    play_reset();
    menu_open = 0;
    eng_set_clock(bench_ticks, bench_delay);
    for (int k = 0; k < WARM_UP_FRAMES; k++)
        full_frame();

    double empty = median_ms(empty_frame);
    double full = median_ms(full_frame);
    double cells = median_ms(cell_step);
    double level = median_ms(level_animation);
    double drawing = full - cells - level;
    printf("window %dx%d, SDL12COMPAT_OPENGL_SCALING=%s\n", screen_surface->w, screen_surface->h,
           scaling ? scaling : "(unset)");
    printf("  empty frame %.3f ms, frame body %.3f ms (%.1f steps/s possible)\n", empty, full,
           1000.0 / full);
    printf("  cell step %.3f ms, level animation %.3f ms, drawing %.3f ms\n", cells, level,
           drawing);
    printf("  ratios to the empty frame: frame %.2f, drawing %.2f, cell step %.2f, "
           "level animation %.2f\n",
           full / empty, drawing / empty, cells / empty, level / empty);
    printf("  non-drawing part %.3f ms = %.3f of the 1.5 ms budget\n", cells + level,
           (cells + level) / 1.5);
    eng_shutdown();
    return 0;
}
