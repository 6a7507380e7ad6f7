// Small hand-built scenes of cells in open water for the tests of the cell
// step and of what the game shows about it: still cells laid out as their
// rest lattice, scripted draws, and a real window, since the step draws.
#pragma once

#include "engine/camera/camera.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/texture_table_internal.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "tests/cells/scripted_rand.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

const float CELL_SIZE = 0.004f;      // rest spacing of the test cells
const float CELL_SIDE = 8 * 0.004f;  // side of a cell laid out as its rest lattice
const float CONTACT_OFFSET = 0.005f; // well inside the 60 percent cores of two cells

struct Rgb {
    float r, g, b;
};
const Rgb WHITE = {1, 1, 1}, RED = {1, 0, 0}, GREEN = {0, 1, 0}, BLUE = {0, 0, 1};

struct Point {
    float x, y;
};

class CellScene : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        window_open = test_window_open(64, 64);
        texture = tex_create(16, 16, 0);
        // An opaque white picture, so a drawn cell shows exactly its colour.
        if (TexRecord *t = tex_record(texture)) SDL_FillRect(t->surface, NULL, 0xFFFFFFFF);
        camera = cam_create(0, 0, 0);
    }
    void SetUp() override {
        ASSERT_EQ(window_open, 1);
        ASSERT_GE(texture, 1);
        ASSERT_GE(camera, 1);
        mesh_clear_table();
        cell_clear_table();
        clear_flags();
        player_touching = 0;
        player_touched_before = 0;
        script_draws({});
        water = make_water();
        ASSERT_GE(water, 1);
    }
    void TearDown() override {
        rand_set_source(NULL);
        cell_new_follower = 0;
        cell_new_leader = 0;
    }

    static void clear_flags() {
        cue_fusion1 = cue_fusion2 = cue_fusion3 = cue_fragment = respawn_request = 0;
    }

    // A collision mesh over x, y in -1..1 whose map is all open water.
    static int make_water() {
        int h = mesh_create(-1, 1, 1, 1);
        if (!mesh_set_rect(h, -1, -1, 1, 1, -1)) return 0;
        MeshRecord *m = mesh_record(h);
        m->collision_map = (Uint8 *)calloc(64 * 64, 1); // the mesh owns it from here
        m->collision_width = 64;
        m->collision_height = 64;
        return h;
    }

    // Lays a cell's grid over a square with lower-left (x, y), at rest, with
    // its contact box as a step would have left it there.
    static void place(int cell, float x, float y, float side = CELL_SIDE) {
        CellRecord *c = cell_record(cell);
        mesh_fit(c->mesh, x, y, side, side);
        mesh_bounds(c->mesh, &c->box_left, &c->box_right, &c->box_bottom, &c->box_top);
        c->vel_x = 0;
        c->vel_y = 0;
    }

    // The player and another cell laid touching again, both at a size far
    // from any limit, so the next step is a first touch between them.
    static void touch_afresh(int player, int other) {
        place(player, 0, 0);
        place(other, CONTACT_OFFSET, CONTACT_OFFSET);
        cell_record(player)->size = cell_record(other)->size = 0.01f;
        player_touching = 0;
        clear_flags();
    }

    // A still cell laid out as its rest lattice, with no drift of its own.
    static int add_cell(float x, float y, Rgb colour, float size = CELL_SIZE) {
        int h = cell_create(texture, x, y, colour.r, colour.g, colour.b, size);
        if (h < 1) return 0;
        place(h, x, y, 8 * size);
        cell_record(h)->drift_x = 0;
        cell_record(h)->drift_y = 0;
        return h;
    }

    static int add_school_cell(float x, float y, int follower, int leader) {
        cell_new_follower = follower;
        cell_new_leader = leader;
        int h = add_cell(x, y, WHITE);
        cell_new_follower = 0;
        cell_new_leader = 0;
        return h;
    }

    // Where the cell's grid is now: the centre of its current bounds.
    static Point centre(int cell) {
        float l = 0, r = 0, b = 0, t = 0;
        mesh_bounds(cell_record(cell)->mesh, &l, &r, &b, &t);
        return {(l + r) / 2, (b + t) / 2};
    }

    void step(int player, int up = 0, int down = 0, int left = 0, int right = 0) {
        cell_update_all(player, up, down, left, right, water);
    }

    inline static int window_open = 0, texture = 0, camera = 0;
    int water = 0;
};
