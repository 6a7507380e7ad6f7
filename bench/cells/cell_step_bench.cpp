// Times one step of the game's whole cell population against the 33 ms frame:
// the 114 cells of the level's birth table on a level-sized collision map,
// first without drawing, then with drawing as the play frame does it.
// Run under a display (xvfb-run) with SDL_AUDIODRIVER=dummy.
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_render.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/texture_table_internal.h"
#include "game/cell_placement.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"

#include <GL/gl.h>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int MAP_WIDTH = 2048, MAP_HEIGHT = 4096; // one sample per pixel of the level images
const int WALL = 32;                           // border of solid wall, in samples
const int WARM_UP_STEPS = 90;                  // the cells unfold from dots first
const int TIMED_STEPS = 600;
const double FRAME_MS = 33.0;
const int PICTURES = 5;

// The level's collision mesh: open water inside a wall border.
int make_level(void) {
    int level = mesh_create(-1, 1, 32, 64);
    if (!mesh_set_rect(level, -1, -2, 1, 2, -1)) return 0;
    MeshRecord *m = mesh_record(level);
    Uint8 *map = (Uint8 *)malloc((size_t)MAP_WIDTH * MAP_HEIGHT);
    if (!map) return 0;
    for (int y = 0; y < MAP_HEIGHT; y++)
        for (int x = 0; x < MAP_WIDTH; x++) {
            int inside = x >= WALL && x < MAP_WIDTH - WALL && y >= WALL && y < MAP_HEIGHT - WALL;
            map[(size_t)y * MAP_WIDTH + x] = inside ? 0 : 255;
        }
    m->collision_map = map;
    m->collision_width = MAP_WIDTH;
    m->collision_height = MAP_HEIGHT;
    return level;
}

// The cells as start-up makes them: a white player, random 0/1 colours
// (coins for blue, green, red), then the school and its leader.
int make_population(const int pictures[PICTURES]) {
    for (int i = 0; i < CELL_PLACEMENT_COUNT; i++) {
        const CellPlacement *p = &cell_placements[i];
        float red = 1, green = 1, blue = 1;
        if (i > 0) {
            blue = 1 - rand_coin();
            green = 1 - rand_coin();
            red = 1 - rand_coin();
        }
        if (i == CELL_PLACEMENT_FIRST_FOLLOWER) cell_new_follower = 1;
        if (i == CELL_PLACEMENT_LEADER) cell_new_leader = 1;
        int cell = cell_create(pictures[p->image], p->x, p->y, red, green, blue, p->size);
        if (cell < 1) return 0;
        if (i == 0) player_cell = cell;
    }
    cell_new_follower = 0;
    cell_new_leader = 0;
    return 1;
}

// Follows the player as the play frame roughly does, so the cells near it are drawn.
void aim_camera(int camera) {
    const CellRecord *p = cell_record(player_cell);
    cam_set_position(camera, (p->box_left + p->box_right) / 2, (p->box_bottom + p->box_top) / 2,
                     -0.5f);
    cam_apply(camera);
}

// Milliseconds per step over `steps` steps.
double time_steps(int level, int camera, int draw, int steps) {
    auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; s++) {
        if (draw) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            aim_camera(camera);
            blend_override = BLEND_ADD;
        }
        cell_step_all(player_cell, 0, 0, 0, s % 40 < 20, level, draw);
        if (draw) {
            blend_override = 0;
            glFinish(); // count the drawing itself, not only the calls
        }
        respawn_request = 0;
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / steps;
}

} // namespace

int main(void) {
    if (!eng_init(640, 480, 0)) {
        fprintf(stderr, "cell_step_bench: no window (run under a display)\n");
        return 1;
    }
    srand(1);
    mesh_clear_table();
    cell_clear_table();
    int pictures[PICTURES];
    for (int i = 0; i < PICTURES; i++) {
        pictures[i] = tex_create(64, 64, 0);
        TexRecord *t = tex_record(pictures[i]);
        if (!t) {
            fprintf(stderr, "cell_step_bench: no texture\n");
            return 1;
        }
        SDL_FillRect(t->surface, NULL, 0xFFFFFFFF);
    }
    int level = make_level();
    int camera = cam_create(0, 0, 0);
    if (!level || !camera || !cam_set_aspect(camera, 4.0f / 3.0f) || !make_population(pictures)) {
        fprintf(stderr, "cell_step_bench: set-up failed\n");
        return 1;
    }

    time_steps(level, camera, 1, WARM_UP_STEPS);
    double logic_ms = time_steps(level, camera, 0, TIMED_STEPS);
    double drawn_ms = time_steps(level, camera, 1, TIMED_STEPS);

    printf("cells: %d, pair visits per step: %d, steps timed: %d each\n", CELL_PLACEMENT_COUNT,
           CELL_PLACEMENT_COUNT * (CELL_PLACEMENT_COUNT - 1), TIMED_STEPS);
    printf("step without drawing: %.4f ms = %.4f of the %.0f ms frame\n", logic_ms,
           logic_ms / FRAME_MS, FRAME_MS);
    printf("step with drawing:    %.4f ms = %.4f of the %.0f ms frame\n", drawn_ms,
           drawn_ms / FRAME_MS, FRAME_MS);
    printf("drawing / no drawing: %.2f\n", drawn_ms / logic_ms);
    eng_shutdown();
    return 0;
}
