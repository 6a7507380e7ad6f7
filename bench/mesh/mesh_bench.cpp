// Times the per-step mesh paths and the level's drawing, each against an empty
// frame (clear + swap) measured in the same run:
//  - one soft-body step of an 8 by 8 cell and of a 16 by 16 alga on a
//    level-sized (2048 by 4096) collision map;
//  - drawing the level's three image layers (4 layers of 32 by 64 tiles, each
//    tile its own 64 by 64 texture) from a play-frame camera.
// Run under a display (xvfb-run) with SDL_AUDIODRIVER=dummy.
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/mesh/mesh_deform.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_render.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/render_target.h"
#include "engine/textures/texture_table_internal.h"

#include <GL/gl.h>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int MAP_WIDTH = 2048, MAP_HEIGHT = 4096;
const int LEVEL_COLS = 32, LEVEL_ROWS = 64, LEVEL_LAYERS = 4, IMAGE_LAYERS = 3;
const int TILE = 64;
const double MIN_SECONDS = 1.0; // each case repeats at least this long
const int BODIES = 116;         // cells and algae stepped per game step

double now_seconds(void) {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Mean seconds per call of run, repeated for at least MIN_SECONDS.
template <typename Run> double time_per_call(Run run) {
    long calls = 0;
    double start = now_seconds(), elapsed = 0;
    do {
        for (int i = 0; i < 16; i++)
            run();
        calls += 16;
        elapsed = now_seconds() - start;
    } while (elapsed < MIN_SECONDS);
    return elapsed / (double)calls;
}

// The level: open water with round rocks and a wall border in the collision
// map, and a 64 by 64 texture of its own for every tile of the image layers.
int make_level(void) {
    int level = mesh_create(-1, LEVEL_LAYERS, LEVEL_COLS, LEVEL_ROWS);
    if (!level || !mesh_set_rect(level, -1, -2, 1, 2, -1)) return 0;
    MeshRecord *m = mesh_record(level);
    Uint8 *map = (Uint8 *)malloc((size_t)MAP_WIDTH * MAP_HEIGHT);
    if (!map) return 0;
    for (int y = 0; y < MAP_HEIGHT; y++)
        for (int x = 0; x < MAP_WIDTH; x++) {
            int border = x < 32 || x >= MAP_WIDTH - 32 || y < 32 || y >= MAP_HEIGHT - 32;
            int dx = x % 256 - 128, dy = y % 256 - 128;
            map[(size_t)y * MAP_WIDTH + x] = border || dx * dx + dy * dy < 900 ? 255 : 0;
        }
    m->collision_map = map;
    m->collision_width = MAP_WIDTH;
    m->collision_height = MAP_HEIGHT;

    for (int l = 0; l < IMAGE_LAYERS; l++)
        for (int c = 0; c < LEVEL_COLS; c++)
            for (int r = 0; r < LEVEL_ROWS; r++) {
                int t = tex_create(TILE, TILE, 0);
                if (!t) return 0;
                SDL_Surface *s = tex_record(t)->surface;
                for (int i = 0; i < TILE * TILE; i++) {
                    Uint8 *p = (Uint8 *)s->pixels + i * 4;
                    p[0] = (Uint8)(c * 8), p[1] = (Uint8)(r * 4), p[2] = (Uint8)(l * 80);
                    p[3] = (Uint8)(i % 3 ? 255 : 0);
                }
                mesh_set_tile(level, l, c, r, tile_set_level((Uint32)t, 65 + (c + r) % 5));
                mesh_set_tile_colour(level, l, c, r, 1, 1, 1, l == 1 ? 0.3f : 1.0f);
            }
    return level;
}

// A body as the game makes it, laid out in its rest lattice in open water.
int make_body(int n, float x, float y, float rest) {
    int h = mesh_create(-1, 2, n, n);
    if (!h) return 0;
    mesh_fit(h, x, y, rest * n, rest * n);
    return h;
}

} // namespace

int main(void) {
    if (!eng_init(1024, 768, 0)) {
        fprintf(stderr, "no window: run under a display (xvfb-run)\n");
        return 1;
    }
    mesh_clear_table();
    int level = make_level();
    // A cell and an alga in the open water between the rocks.
    int cell = make_body(8, -0.3f, 1.0f, 0.004f);
    int alga = make_body(16, 0.2f, -0.3f, 0.004f);
    int camera = cam_create(-0.1f, 1.78f, -0.5f);
    if (!level || !cell || !alga || !camera) {
        fprintf(stderr, "set-up failed\n");
        return 1;
    }
    cam_set_aspect(camera, 1.3333334f);

    float vx = 0, vy = 0;
    double deform_cell = time_per_call([&] {
        mesh_deform(cell, level, 0, 0, 0, 1, &vx, &vy, 0, 0, 0.2f, 0.004f);
        vx = -vx; // keeps the cell near where it started
    });
    double deform_alga =
        time_per_call([&] { mesh_deform(alga, level, 0, 0, 0, 0, &vx, &vy, 0, 0, 0.2f, 0.004f); });

    double empty_frame = time_per_call([] {
        rtt_begin(RTT_CLEAR);
        eng_swap_buffers();
    });
    auto level_frame = [&] {
        rtt_begin(RTT_CLEAR);
        cam_apply(camera);
        mesh_draw(level, 2);
        mesh_draw(level, 0);
        mesh_draw(level, 1);
        eng_swap_buffers();
        tex_age_all();
    };
    for (int i = 0; i < 30; i++)
        level_frame(); // GL copies of the visible tiles are made once
    double drawn_frame = time_per_call(level_frame);

    printf("empty frame (clear + swap):           %8.3f ms\n", empty_frame * 1e3);
    printf("mesh_deform 8x8 cell / empty frame:   %8.5f\n", deform_cell / empty_frame);
    printf("mesh_deform 16x16 alga / empty frame: %8.5f\n", deform_alga / empty_frame);
    printf("alga step / cell step:                %8.3f\n", deform_alga / deform_cell);
    printf("%d cell steps / empty frame:          %8.4f\n", BODIES,
           BODIES * deform_cell / empty_frame);
    printf("frame with level layers / empty frame: %7.3f\n", drawn_frame / empty_frame);
    eng_shutdown();
    return 0;
}
