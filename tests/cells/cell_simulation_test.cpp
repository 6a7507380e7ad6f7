// One step of the cells, driven with scripted draws in small hand-built scenes
// in open water. The step draws, so every test runs with a real window.
#include "game/cells/cell_simulation.h"

#include "engine/mesh/mesh_render.h"
#include "tests/cells/cell_scene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

namespace {

using CellSimulationTest = CellScene;

// --- The player alone and its controls -----------------------------------------------

TEST_F(CellSimulationTest, PlayerAloneIsSteppedWithoutAnyFlag) {
    int player = add_cell(0, 0, WHITE);
    player_touching = 1; // contact in the step before
    Point before = centre(player);
    step(player);
    EXPECT_EQ(player_touched_before, 1);
    EXPECT_EQ(player_touching, 0);
    EXPECT_EQ(cue_fusion1 + cue_fusion2 + cue_fusion3 + cue_fragment + respawn_request, 0);
    // It still gets its soft-body step: with no control held it sinks.
    Point after = centre(player);
    EXPECT_LT(after.y, before.y - 0.00005f);
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_LT(cell_record(player)->vel_y, 0.0f);
}

TEST_F(CellSimulationTest, ControlsSteerOnlyThePlayer) {
    struct Case {
        const char *name;
        int up, down, left, right;
        int sign_x, sign_y; // direction the player's centre moves
    };
    const Case cases[] = {
        {"none", 0, 0, 0, 0, 0, -1},  {"up", 1, 0, 0, 0, 0, 1},     {"down", 0, 1, 0, 0, 0, -1},
        {"left", 0, 0, 1, 0, -1, -1}, {"right", 0, 0, 0, 1, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table();
        int player = add_cell(0, 0, WHITE);
        int other = add_cell(0.5f, 0.5f, WHITE);
        Point p0 = centre(player), o0 = centre(other);
        step(player, c.up, c.down, c.left, c.right);
        Point p1 = centre(player), o1 = centre(other);
        // A held control moves the cell by more than 0.001; sinking alone by
        // about 0.0001; the squash of a vertical control leaves x nearly alone.
        if (c.sign_x)
            EXPECT_GT((p1.x - p0.x) * c.sign_x, 0.0005f);
        else
            EXPECT_NEAR(p1.x, p0.x, 0.0001f);
        EXPECT_GT((p1.y - p0.y) * c.sign_y, 0.00005f);
        // Another cell without drift is neither steered nor sinking.
        EXPECT_NEAR(o1.x, o0.x, 1e-6);
        EXPECT_NEAR(o1.y, o0.y, 1e-6);
    }
}

TEST_F(CellSimulationTest, NoPlayerMeansNoSteeringPursuitOrExchange) {
    const int no_player[] = {0, -1, 300, 9 /* a free slot */};
    for (int player_arg : no_player) {
        SCOPED_TRACE(player_arg);
        cell_clear_table();
        clear_flags();
        player_touching = 0;
        int first = add_cell(0, 0, WHITE);
        int red = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, RED);
        int leader = add_school_cell(0.5f, 0.5f, 1, 1);
        Point before = centre(first);
        step(player_arg, 1, 0, 0, 1);
        // The cells that touch are shoved apart but exchange nothing.
        EXPECT_LT(centre(first).x, before.x - 0.0001f);
        EXPECT_EQ(cell_record(first)->size, CELL_SIZE);
        EXPECT_EQ(cell_record(red)->size, CELL_SIZE);
        EXPECT_EQ(cell_record(first)->green, 1.0f);
        EXPECT_EQ(player_touching, 0);
        EXPECT_EQ(cue_fusion1 + cue_fusion2 + cue_fusion3 + cue_fragment + respawn_request, 0);
        // The leader keeps its own (zero) drift.
        EXPECT_EQ(cell_record(leader)->drift_x, 0.0f);
        EXPECT_EQ(cell_record(leader)->drift_y, 0.0f);
    }
}

// --- Exchange rules --------------------------------------------------------------------

TEST_F(CellSimulationTest, WhitePlayerOnRedFusesThenFragmentsThenFusesAgain) {
    int player = add_cell(0, 0, WHITE);
    int red = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, RED);
    CellRecord *p = cell_record(player), *q = cell_record(red);
    enum Rule { FUSE_GREY, FRAGMENT, FUSE_SIMILAR };
    double expected_green = 1.0;
    for (int n = 1; n <= 100; n++) {
        SCOPED_TRACE(n);
        touch_afresh(player, red);
        step(player);

        // Grey until step 66, then clearly different from red until step 86.
        Rule rule = n <= 66 ? FUSE_GREY : FUSE_SIMILAR;
        if (n > 66 && n <= 86) rule = FRAGMENT;
        EXPECT_EQ(player_touching, 1);
        EXPECT_EQ(cue_fusion1, rule == FUSE_GREY);
        EXPECT_EQ(cue_fusion2, rule == FUSE_SIMILAR);
        EXPECT_EQ(cue_fragment, rule == FRAGMENT);
        EXPECT_EQ(cue_fusion3, 0);
        const float fused = 0.01f + 0.00003f, fragmented = 0.01f - 0.0002f;
        EXPECT_NEAR(p->size, rule == FRAGMENT ? fragmented : fused, 1e-7);
        EXPECT_NEAR(q->size, rule == FRAGMENT ? 0.01f + 0.0002f : 0.01f - 0.00003f, 1e-7);

        // Only the player's colour changes: green and blue fall by 0.993 a step.
        expected_green *= 0.993;
        EXPECT_EQ(p->red, 1.0f);
        EXPECT_NEAR(p->green, expected_green, 1e-5);
        EXPECT_EQ(p->blue, p->green);
        EXPECT_EQ(q->red, 1.0f);
        EXPECT_EQ(q->green, 0.0f);
        EXPECT_EQ(q->blue, 0.0f);
    }
}

TEST_F(CellSimulationTest, FirstTouchSoundFiresAfterEveryStepWithoutContact) {
    struct Case {
        const char *name;
        Rgb player, other;
        int *cue;
    };
    const Case cases[] = {
        {"grey player fuses", WHITE, RED, &cue_fusion1},
        {"similar colour fuses", RED, RED, &cue_fusion2},
        {"different colour fragments", RED, GREEN, &cue_fragment},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table();
        player_touching = 0;
        int player = add_cell(0, 0, c.player);
        int other = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, c.other);
        // contact, contact again, apart, contact again
        const int touching[] = {1, 1, 0, 1};
        const int sound[] = {1, 0, 0, 1};
        for (int s = 0; s < 4; s++) {
            SCOPED_TRACE(s);
            place(player, 0, 0);
            place(other, touching[s] ? CONTACT_OFFSET : 0.5f, CONTACT_OFFSET);
            clear_flags();
            step(player);
            EXPECT_EQ(player_touching, touching[s]);
            EXPECT_EQ(*c.cue, sound[s]);
            EXPECT_EQ(cue_fusion1 + cue_fusion2 + cue_fusion3 + cue_fragment, sound[s]);
        }
    }
}

TEST_F(CellSimulationTest, ContactSoundsAlsoFireAtRandomOneDrawEach) {
    struct Case {
        const char *name;
        Rgb player, other;
        std::initializer_list<int> draws; // wander (player), the rule's draws, wander (other)
        int fusion1, fusion2, fusion3, fragment, draws_taken;
    };
    const Case cases[] = {
        {"fusion, all quiet", WHITE, RED, {DRAW_QUIET, 32767, 32767, 32767}, 0, 0, 0, 0, 5},
        {"fusion1 just below 0.03", WHITE, RED, {DRAW_QUIET, 983, 32767, 32767}, 1, 0, 0, 0, 5},
        {"fusion1 just above", WHITE, RED, {DRAW_QUIET, 984, 32767, 32767}, 0, 0, 0, 0, 5},
        {"fusion2 below 0.01", WHITE, RED, {DRAW_QUIET, 32767, 327, 32767}, 0, 1, 0, 0, 5},
        {"fusion2 above", WHITE, RED, {DRAW_QUIET, 32767, 328, 32767}, 0, 0, 0, 0, 5},
        {"fusion3 below 0.04", RED, RED, {DRAW_QUIET, 32767, 32767, 1310}, 0, 0, 1, 0, 5},
        {"fusion3 above", RED, RED, {DRAW_QUIET, 32767, 32767, 1311}, 0, 0, 0, 0, 5},
        {"all three", WHITE, BLUE, {DRAW_QUIET, 0, 0, 0}, 1, 1, 1, 0, 5},
        {"fragment below 0.05", RED, GREEN, {DRAW_QUIET, 1638}, 0, 0, 0, 1, 3},
        {"fragment above", RED, GREEN, {DRAW_QUIET, 1639}, 0, 0, 0, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table();
        clear_flags();
        player_touching = 1; // contact goes on: no first-touch sound
        int player = add_cell(0, 0, c.player);
        add_cell(CONTACT_OFFSET, CONTACT_OFFSET, c.other);
        script_draws(c.draws);
        step(player);
        EXPECT_EQ(player_touching, 1);
        EXPECT_EQ(cue_fusion1, c.fusion1);
        EXPECT_EQ(cue_fusion2, c.fusion2);
        EXPECT_EQ(cue_fusion3, c.fusion3);
        EXPECT_EQ(cue_fragment, c.fragment);
        EXPECT_EQ(scripted_rand.taken, c.draws_taken);
    }
}

TEST_F(CellSimulationTest, FragmentingPlayerAsksForRespawnOnTheSixteenthStep) {
    int player = add_cell(0, 0, RED, 0.004f);
    int green = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, GREEN, 0.004f);
    for (int n = 1; n <= 16; n++) {
        SCOPED_TRACE(n);
        place(player, 0, 0);
        place(green, CONTACT_OFFSET, CONTACT_OFFSET);
        step(player);
        EXPECT_EQ(cue_fragment, 1);
        EXPECT_EQ(respawn_request, n == 16);
        EXPECT_NEAR(cell_record(player)->size, 0.004f - 0.0002f * n, 1e-7);
        // The other cell grows without bound.
        EXPECT_NEAR(cell_record(green)->size, 0.004f + 0.0002f * n, 1e-7);
    }
    EXPECT_NEAR(cell_record(player)->size, 0.0008f, 1e-7);
}

TEST_F(CellSimulationTest, FusionNeverTakesAnotherCellBelowTheMinimum) {
    int player = add_cell(0, 0, WHITE);
    int other = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, RED);
    CellRecord *q = cell_record(other);
    const float start = 0.00105f;
    q->size = start;
    const float expected[] = {start - 0.00003f, 0.001f, 0.001f, 0.001f};
    for (int n = 0; n < 4; n++) {
        SCOPED_TRACE(n);
        place(player, 0, 0);
        place(other, CONTACT_OFFSET, CONTACT_OFFSET);
        step(player);
        EXPECT_NEAR(q->size, expected[n], 1e-9);
        EXPECT_GE(q->size, 0.001f);
    }
    EXPECT_NEAR(cell_record(player)->size, CELL_SIZE + 4 * 0.00003f, 1e-7);
    EXPECT_EQ(respawn_request, 0);
}

TEST_F(CellSimulationTest, SeveralContactsApplyInAscendingHandleOrder) {
    int player = add_cell(0, 0, WHITE);
    int red = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, RED);
    int blue = add_cell(-CONTACT_OFFSET, -CONTACT_OFFSET, BLUE);
    ASSERT_LT(red, blue);
    step(player);
    // Red first, then blue, each tinting the colour the last one left.
    auto tint = [](double p, double q) { return (float)(q * 0.007 + p * 0.993); };
    Rgb after_red = {tint(1, 1), tint(1, 0), tint(1, 0)};
    Rgb expected = {tint(after_red.r, 0), tint(after_red.g, 0), tint(after_red.b, 1)};
    Rgb other_order = {tint(tint(1, 0), 1), tint(tint(1, 0), 0), tint(tint(1, 1), 0)};
    const CellRecord *p = cell_record(player);
    EXPECT_FLOAT_EQ(p->red, expected.r);
    EXPECT_FLOAT_EQ(p->green, expected.g);
    EXPECT_FLOAT_EQ(p->blue, expected.b);
    EXPECT_NE(p->red, other_order.r); // the order is visible in the result
    EXPECT_NEAR(p->size, CELL_SIZE + 2 * 0.00003f, 1e-8);
}

// --- Contact and shoving -------------------------------------------------------------------

TEST_F(CellSimulationTest, ContactNeedsStrictOverlapOnBothAxes) {
    struct Case {
        float dx, dy; // of the other cell's square from the player's
        int touching;
    };
    const Case cases[] = {
        {0, 0, 0},                            // equal left and bottom edges
        {CONTACT_OFFSET, 0, 0},               // equal bottom edges
        {0, CONTACT_OFFSET, 0},               // equal left edges
        {CONTACT_OFFSET, CONTACT_OFFSET, 1},  // other to the upper right
        {-CONTACT_OFFSET, CONTACT_OFFSET, 1}, // upper left
        {0.025f, CONTACT_OFFSET, 0},          // full squares overlap, their cores do not
        {0.018f, 0.018f, 1},                  // cores (0.0192 wide) just overlap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        cell_clear_table();
        player_touching = 0;
        int player = add_cell(0, 0, WHITE);
        int other = add_cell(c.dx, c.dy, RED);
        step(player);
        EXPECT_EQ(player_touching, c.touching);
        EXPECT_EQ(cell_record(other)->size < CELL_SIZE, c.touching == 1);
    }
}

TEST_F(CellSimulationTest, OverlappingCellsAreShovedUnlessTheSchoolIgnoresThem) {
    enum Kind { ORDINARY, FOLLOWER, LEADER, PLAYER };
    struct Case {
        const char *name;
        Kind first, second; // in handle order
        int shoved;
    };
    const Case cases[] = {
        {"two ordinary cells", ORDINARY, ORDINARY, 1},
        {"two followers", FOLLOWER, FOLLOWER, 0},
        {"follower and leader", FOLLOWER, LEADER, 0},
        {"leader and follower", LEADER, FOLLOWER, 0},
        {"follower and ordinary", FOLLOWER, ORDINARY, 1},
        {"leader and ordinary", LEADER, ORDINARY, 1},
        {"player and leader", PLAYER, LEADER, 1},
        {"leader and player", LEADER, PLAYER, 1},
    };
    // The gap between the two cells' centres along x after one step. The
    // second cell sits a little higher too: equal bottom edges never touch.
    auto gap_after_step = [this](const Kind kinds[2], float gap) {
        cell_clear_table();
        int cells[2], player = 0;
        for (int k = 0; k < 2; k++) {
            cells[k] =
                add_school_cell(k * gap, k * 0.002f, kinds[k] == FOLLOWER || kinds[k] == LEADER,
                                kinds[k] == LEADER);
            if (kinds[k] == PLAYER) player = cells[k];
        }
        step(player);
        return centre(cells[1]).x - centre(cells[0]).x;
    };
    const float gap = 0.01f, far_gap = 0.3f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Kind kinds[2] = {c.first, c.second};
        // The same pair far apart moves as it would without a shove (the
        // leader still heads for the player).
        float own_motion = gap_after_step(kinds, far_gap) - far_gap;
        float shove = gap_after_step(kinds, gap) - gap - own_motion;
        // Each side's visit shoves by a thirtieth of the centre distance as
        // that side sees it: the second sees the first's stored, unmoved box.
        const float d1 = gap / 30, d2 = (gap + d1) / 30;
        // The player's fusion with the leader resizes both grids, which moves
        // their centres by a few hundred-thousandths; a missed visit would be
        // off by more than 0.0006.
        EXPECT_NEAR(shove, c.shoved ? 2 * d1 + 2 * d2 : 0.0f, 5e-5);
    }
}

TEST_F(CellSimulationTest, ShoveLeavesStoredContactBoxesUntilTheNextRefresh) {
    int a = add_cell(0, 0, WHITE);
    int b = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, WHITE);
    step(0);
    // Each box is the one refreshed at the start of its own turn: a's from
    // before any shove, b's after the first shove only.
    const CellRecord *ra = cell_record(a), *rb = cell_record(b);
    EXPECT_NEAR(ra->box_left, 0.2f * CELL_SIDE, 1e-6);
    EXPECT_NEAR(ra->box_bottom, 0.2f * CELL_SIDE, 1e-6);
    const float d1 = CONTACT_OFFSET / 30;
    EXPECT_NEAR(rb->box_left, CONTACT_OFFSET + 0.2f * CELL_SIDE + d1, 1e-6);
    EXPECT_NEAR(rb->box_bottom, CONTACT_OFFSET + 0.2f * CELL_SIDE + d1, 1e-6);
}

// --- Wandering, pursuit and herding --------------------------------------------------------

TEST_F(CellSimulationTest, WanderingRedrawsTheDriftRarely) {
    struct Case {
        int chance, draw_x, draw_y;
        int redrawn;
    };
    const Case cases[] = {{0, 0, 32767, 1}, {163, 20000, 100, 1}, {164, 0, 0, 0}, {32767, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chance);
        cell_clear_table();
        int cell = add_cell(0, 0, WHITE);
        cell_record(cell)->drift_x = 0.0001f;
        cell_record(cell)->drift_y = -0.0001f;
        script_draws({c.chance, c.draw_x, c.draw_y});
        step(0);
        EXPECT_EQ(scripted_rand.taken, c.redrawn ? 3 : 1);
        const CellRecord *r = cell_record(cell);
        EXPECT_FLOAT_EQ(r->drift_x,
                        c.redrawn ? (float)((unit_of(c.draw_x) - 0.5) * 0.0005) : 0.0001f);
        EXPECT_FLOAT_EQ(r->drift_y,
                        c.redrawn ? (float)((unit_of(c.draw_y) - 0.5) * 0.0005) : -0.0001f);
    }
}

TEST_F(CellSimulationTest, LeaderHeadsForThePlayerAlongBothAxes) {
    struct Case {
        const char *name;
        float player_x, player_y; // lower-left of the player's square
        int wander;               // the leader's wandering draw (< 164 redraws)
        float drift_x, drift_y;
    };
    const float push = 0.0005f;
    const float wandered = (float)((unit_of(0) - 0.5) * 0.0005); // draws of 0
    const Case cases[] = {
        {"upper right", 0.5f, 0.5f, DRAW_QUIET, push, push},
        {"lower left", -0.5f, -0.3f, DRAW_QUIET, -push, -push},
        {"straight above keeps its x drift", 0, 0.4f, DRAW_QUIET, 0.0001f, push},
        {"same height keeps its y drift", -0.4f, 0, DRAW_QUIET, -push, 0.0001f},
        {"pursuit overrides wandering", 0.5f, -0.5f, 0, push, -push},
        {"wandering stays on a level axis", 0.5f, 0, 0, push, wandered},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table();
        int player = add_cell(c.player_x, c.player_y, WHITE);
        int leader = add_school_cell(0, 0, 1, 1);
        cell_record(leader)->drift_x = 0.0001f;
        cell_record(leader)->drift_y = 0.0001f;
        // Player's wander, the leader's wander (and its redraws).
        script_draws({DRAW_QUIET, c.wander, 0, 0});
        step(player);
        EXPECT_FLOAT_EQ(cell_record(leader)->drift_x, c.drift_x);
        EXPECT_FLOAT_EQ(cell_record(leader)->drift_y, c.drift_y);
    }
}

TEST_F(CellSimulationTest, OnlyTheLeaderPursues) {
    int player = add_cell(0.5f, 0.5f, WHITE);
    int ordinary = add_cell(0, 0, WHITE);
    int follower = add_school_cell(-0.5f, 0, 1, 0);
    step(player);
    for (int cell : {ordinary, follower}) {
        EXPECT_EQ(cell_record(cell)->drift_x, 0.0f);
        EXPECT_EQ(cell_record(cell)->drift_y, 0.0f);
    }
}

TEST_F(CellSimulationTest, LeaderHerdsItsFollowersWithJitter) {
    struct Case {
        const char *name;
        float follower_x, follower_y;     // the leader's square is at (0, 0)
        std::initializer_list<int> draws; // leader wander, herd chance, jitters, follower wander
        float drift_x, drift_y;
        int draws_taken;
    };
    const float keep = 0.0001f; // the follower's own drift before the step
    const Case cases[] = {
        {"from the lower left", -0.3f, -0.2f, {DRAW_QUIET, 0, 0, 32767}, 0.0025f, 0.0035f, 5},
        {"from the upper right", 0.3f, 0.2f, {DRAW_QUIET, 983, 32767, 0}, -0.0025f, -0.0035f, 5},
        {"chance missed", 0.3f, 0.2f, {DRAW_QUIET, 984}, keep, keep, 3},
        {"level with the leader", 0.3f, 0, {DRAW_QUIET, 0, 16384}, -0.003f, keep, 4},
        {"straight below", 0, -0.3f, {DRAW_QUIET, 0, 16384}, keep, 0.003f, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table();
        int leader = add_school_cell(0, 0, 1, 1);
        int follower = add_school_cell(c.follower_x, c.follower_y, 1, 0);
        ASSERT_LT(leader, follower);
        cell_record(follower)->drift_x = keep;
        cell_record(follower)->drift_y = keep;
        script_draws(c.draws);
        step(0);
        EXPECT_NEAR(cell_record(follower)->drift_x, c.drift_x, 1e-7);
        EXPECT_NEAR(cell_record(follower)->drift_y, c.drift_y, 1e-7);
        EXPECT_EQ(scripted_rand.taken, c.draws_taken);
    }
}

// --- Colour and drawing ----------------------------------------------------------------------

TEST_F(CellSimulationTest, EachCellIsDrawnAdditivelyInItsColour) {
    const Rgb colours[] = {RED, GREEN, {1, 1, 0}, WHITE};
    for (const Rgb &colour : colours) {
        SCOPED_TRACE(testing::Message() << colour.r << colour.g << colour.b);
        cell_clear_table();
        int cell = add_cell(0, 0, colour);
        Point c = centre(cell);
        cam_set_position(camera, c.x, c.y, -0.8f);
        ASSERT_EQ(cam_apply(camera), 1);

        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cell_step_all(0, 0, 0, 0, 0, water, 0);
        Uint8 pixel[4];
        test_window_pixel(32, 32, pixel);
        EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0) << "stepped without drawing";

        blend_override = BLEND_ADD; // as the play frame sets it around the step
        cell_update_all(0, 0, 0, 0, 0, water);
        blend_override = 0;
        const float *offset = mesh_record(cell_record(cell)->mesh)->colour_offset;
        EXPECT_EQ(offset[0], colour.r - 1);
        EXPECT_EQ(offset[1], colour.g - 1);
        EXPECT_EQ(offset[2], colour.b - 1);
        EXPECT_EQ(offset[3], 0.0f);
        test_window_pixel(32, 32, pixel);
        EXPECT_NEAR(pixel[0], 255 * colour.r, 2);
        EXPECT_NEAR(pixel[1], 255 * colour.g, 2);
        EXPECT_NEAR(pixel[2], 255 * colour.b, 2);
    }
}

} // namespace
