// The leader's hunt in the level the build made, under the real cell rules and
// without drawing: the cells of the lower cave are born as start-up makes
// them, the player is held at a point there, and the leader must come out of
// its lair and touch the player within a few thousand steps, its school close
// behind. The cells of the upper cave drift too slowly to come down in that
// time; leaving them out keeps the test quick.
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_layers.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/texture_table.h"
#include "game/cell_placement.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

namespace {

const int MAX_STEPS = 4000; // a little over two minutes of play
const int SEED = 1;

struct Point {
    float x, y;
};

// Places over the lower cave where a player might wait: both sides of the
// deep, its middle, a bay off its west wall, the algae's hall above it, and
// that hall's west end, narrower than the leader's body.
const Point PREY[] = {
    {-0.55f, -1.25f}, {0.55f, -1.20f},  {0.00f, -1.00f},  {-0.35f, -0.65f},
    {0.40f, -0.60f},  {-0.10f, -0.30f}, {-0.62f, -0.85f}, {-0.40f, -0.25f},
};
const int PREY_COUNT = sizeof PREY / sizeof PREY[0];

struct Centre {
    float x, y;
};

Centre centre_of(const CellRecord *c) {
    return {(c->box_left + c->box_right) / 2.0f, (c->box_bottom + c->box_top) / 2.0f};
}

// The game's contact rule: the stored contact boxes overlap on both axes.
int touching(const CellRecord *a, const CellRecord *b) {
    return a->box_left < b->box_right && b->box_left < a->box_right && a->box_bottom < b->box_top &&
           b->box_bottom < a->box_top;
}

struct Hunt {
    int step;         // the first step at which the leader touched the player, -1 for none
    int school_close; // followers within a body width of the leader at that step
};

class LeaderHunt : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { texture = tex_create(16, 16, 0); }
    static void TearDownTestSuite() { mesh_clear_table(); }

    // The level as start-up loads its collision map.
    static int load_level() {
        int level = mesh_create(-1, 1, 32, 64);
        level = mesh_load_collision(level, test_build_path("mok_datos/mapa1_colision.jpg"), 64, 64,
                                    0, 0);
        return mesh_set_rect(level, -1.0f, -2.0f, 1.0f, 2.0f, -1.0f);
    }

    // The player at the prey point, then every cell born in the lower cave,
    // in start-up's order, colours and roles. Returns the leader's handle and
    // fills school with the followers' handles.
    static int populate(Point prey, std::vector<int> &school) {
        cell_clear_table();
        school.clear();
        int leader = 0;
        cell_create(texture, prey.x, prey.y, 1.0f, 1.0f, 1.0f, cell_placements[0].size);
        for (int n = 1; n < CELL_PLACEMENT_COUNT; n++) {
            const CellPlacement *p = &cell_placements[n];
            if (p->y >= 0.0f) continue;
            cell_new_follower = n >= CELL_PLACEMENT_FIRST_FOLLOWER;
            cell_new_leader = n == CELL_PLACEMENT_LEADER;
            float blue = 1.0f - rand_coin(), green = 1.0f - rand_coin(), red = 1.0f - rand_coin();
            int cell = cell_create(texture, p->x, p->y, red, green, blue, p->size);
            if (cell_new_leader)
                leader = cell;
            else if (cell_new_follower)
                school.push_back(cell);
        }
        cell_new_follower = cell_new_leader = 0;
        return leader;
    }

    static Hunt hunt(Point prey) {
        mesh_clear_table();
        int level = load_level();
        srand(SEED);
        std::vector<int> school;
        const int player = 1, leader = populate(prey, school);
        CellRecord *p = cell_record(player), *l = cell_record(leader);
        if (level < 1 || !p || !l || school.size() != 14) {
            ADD_FAILURE() << "no level, player, leader or school: " << level << ", " << leader
                          << ", " << school.size();
            return {-1, 0};
        }
        for (int step = 0; step < MAX_STEPS; step++) {
            cell_step_all(player, 0, 0, 0, 0, level, 0);
            if (touching(l, p)) {
                Centre lc = centre_of(l);
                float width = (l->box_right - l->box_left) / 0.6f; // the box is 60 percent
                int close = 0;
                for (int follower : school) {
                    Centre f = centre_of(cell_record(follower));
                    close += hypotf(f.x - lc.x, f.y - lc.y) < width;
                }
                return {step, close};
            }
            // Held: the player's centre goes back to the prey point.
            float left, right, bottom, top;
            mesh_bounds(p->mesh, &left, &right, &bottom, &top);
            mesh_translate(p->mesh, prey.x - (left + right) / 2.0f, prey.y - (bottom + top) / 2.0f);
        }
        return {-1, 0};
    }

    static int texture;
};

int LeaderHunt::texture = 0;

TEST_F(LeaderHunt, ComesOutOfItsLairAndTouchesThePlayerAcrossTheLowerCave) {
    ASSERT_GE(texture, 1);
    int caught = 0;
    for (const Point &prey : PREY) {
        Hunt h = hunt(prey);
        printf("prey at (%.2f, %.2f): %s at step %d, %d of 14 followers close\n", prey.x, prey.y,
               h.step >= 0 ? "touched" : "not touched", h.step, h.school_close);
        if (h.step < 0) continue;
        caught++;
        // The school keeps up: most of it swims within a body width of the leader.
        EXPECT_GE(h.school_close, 10) << prey.x << ", " << prey.y;
    }
    // Most places, not every one: the leader's body is about 0.4 across and
    // cannot press into every corner.
    EXPECT_GE(caught, PREY_COUNT * 3 / 4);
}

} // namespace
