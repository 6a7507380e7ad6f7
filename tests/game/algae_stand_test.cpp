// The two algae in the level the build made, stepped as the play frame steps
// them and without drawing: each stands at least as tall as its own grid, in
// water, where it is drawn. (In rock the soft-body step squeezes a grid to a
// speck; in open water the upward drift stretches it until rock stops it.)
#include "engine/mesh/mesh_deform.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_layers.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/texture_table.h"
#include "game/cell_placement.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

const int STEPS = 1500;        // fifty seconds of play
const int WATCHED_STEPS = 300; // the last ten seconds are looked at
const float STIFFNESS[ALGA_COUNT] = {0.4f, 0.2f};
const float DRIFT_Y = 0.001f;
const float ROCK = 0.3f; // a sample above this brakes: rock

TEST(AlgaeInTheLevel, StandAtLeastTheirSizeInWaterWhereTheyAreDrawn) {
    mesh_clear_table();
    int level = mesh_create(-1, 1, 32, 64);
    level =
        mesh_load_collision(level, test_build_path("mok_datos/mapa1_colision.jpg"), 64, 64, 0, 0);
    ASSERT_EQ(mesh_set_rect(level, -1.0f, -2.0f, 1.0f, 2.0f, -1.0f), level);
    ASSERT_GE(level, 1);
    int texture = tex_create(256, 256, 0);
    int alga[ALGA_COUNT];
    for (int k = 0; k < ALGA_COUNT; k++) {
        alga[k] = sprite_create(texture, 0, 0, 2, ALGA_GRID, alga_placements[k].x,
                                alga_placements[k].y, -0.94f);
        ASSERT_GE(alga[k], 1);
    }
    float vx = 0.0f, vy = 0.0f, lowest[ALGA_COUNT] = {1e9f, 1e9f};
    float worst[ALGA_COUNT] = {0.0f, 0.0f};
    for (int step = 0; step < STEPS; step++) {
        for (int k = 0; k < ALGA_COUNT; k++) {
            mesh_deform(alga[k], level, 0, 0, 0, 0, &vx, &vy, 0.0f, DRIFT_Y, STIFFNESS[k],
                        alga_placements[k].rest);
            mesh_pin_vertex(alga[k], 1, 1, 0.0f, 0.0f, 0);
        }
        // The play frame hands them the player's velocity: a player swimming
        // to and fro.
        vx = 0.0005f * sinf((float)step * 0.05f);
        vy = 0.0005f * cosf((float)step * 0.03f);
        if (step < STEPS - WATCHED_STEPS) continue;
        for (int k = 0; k < ALGA_COUNT; k++) {
            float left, right, bottom, top;
            mesh_extent(alga[k], &left, &right, &bottom, &top);
            lowest[k] = fminf(lowest[k], top - bottom);
            for (int c = 0; c <= ALGA_GRID; c++)
                for (int r = 0; r <= ALGA_GRID; r++) {
                    float x, y;
                    mesh_get_vertex(alga[k], 0, c, r, &x, &y);
                    float drawn = mesh_sample(level, alga_placements[k].x + x,
                                              alga_placements[k].y + y, 1.0f);
                    worst[k] = fmaxf(worst[k], drawn);
                }
        }
    }
    for (int k = 0; k < ALGA_COUNT; k++) {
        EXPECT_GE(lowest[k], (float)ALGA_GRID * alga_placements[k].rest) << "alga " << k + 1;
        EXPECT_LE(worst[k], ROCK) << "alga " << k + 1 << " drawn over rock";
    }
    mesh_clear_table();
}

} // namespace
