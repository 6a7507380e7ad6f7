// What the overlays tell the player about contact, against what the cell step
// then does: the marks on other cells and the player's ring follow the one
// exchange rule, at its thresholds too, step by step.
#include "game/contact_cues.h"

#include "game/cells/cell_simulation.h"
#include "game/hud.h"
#include "tests/cells/cell_scene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>

namespace {

using ContactCues = CellScene;

// The rule the step applied to a first touch, told by the sound it asked for
// (scripted draws keep the random sounds quiet).
int applied_rule(void) {
    if (cue_fusion1) return CELL_FUSE_GREY;
    if (cue_fragment) return CELL_FRAGMENT;
    if (cue_fusion2) return CELL_FUSE_SIMILAR;
    return 0;
}

struct RuleCase {
    const char *name;
    Rgb player;
    float size;
    Rgb other;
    int rule;    // CellExchange the rules give, in single precision
    int respawn; // the touch sends the player back
};

// Near the thresholds the colours are chosen float by float. A player (r, g, 0)
// is greyish while (r - g)^2 + g^2 + r^2, summed and then stored as a float,
// is below 0.27f; another colour is clearly different while the squared
// distance, stored likewise, is above 0.6f.
const RuleCase rule_cases[] = {
    // sum 0.2699999758: greyish, against anything.
    {"grey just below", {0.36742344498634338f, 0, 0}, 0.004f, {0, 1, 1}, CELL_FUSE_GREY, 0},
    {"grey just below, own colour",
     {0.36742344498634338f, 0, 0},
     0.004f,
     {0.36742344498634338f, 0, 0},
     CELL_FUSE_GREY,
     0},
    // sum 0.269999997 (below 0.27 in double) is stored as 0.27f: coloured.
    {"0.27f from below", {0.3684193789958954f, 0.002f, 0}, 0.004f, {0, 1, 1}, CELL_FRAGMENT, 0},
    {"0.27f from below, own colour",
     {0.3684193789958954f, 0.002f, 0},
     0.004f,
     {0.3684193789958954f, 0.002f, 0},
     CELL_FUSE_SIMILAR,
     0},
    // sum 0.2700000197 is stored as 0.27f too; sum 0.2700000635 above it.
    {"0.27f from above", {0.36742347478866577f, 0, 0}, 0.004f, {0, 1, 1}, CELL_FRAGMENT, 0},
    {"just above 0.27f", {0.36742350459098816f, 0, 0}, 0.004f, {0, 1, 1}, CELL_FRAGMENT, 0},
    // A red player against (1, y, 0): the distance is y squared.
    {"distance just below", {1, 0, 0}, 0.004f, {1, 0.774596631526947f, 0}, CELL_FUSE_SIMILAR, 0},
    // sum 0.6000000339 (above 0.6 in double) is stored as 0.6f: not above it.
    {"distance stored as 0.6f",
     {1, 0, 0},
     0.004f,
     {1, 0.7745966911315918f, 0},
     CELL_FUSE_SIMILAR,
     0},
    {"distance just above", {1, 0, 0}, 0.004f, {1, 0.7745967507362366f, 0}, CELL_FRAGMENT, 0},
    // Size changes what a touch costs, never which rule it follows.
    {"white and small", WHITE, 0.0011f, RED, CELL_FUSE_GREY, 0},
    {"red and small on green", RED, 0.0011f, GREEN, CELL_FRAGMENT, 1},
    {"red and larger on green", RED, 0.0013f, GREEN, CELL_FRAGMENT, 0},
    {"red on red", RED, 0.0011f, RED, CELL_FUSE_SIMILAR, 0},
};

TEST_F(ContactCues, MarksAndRingFollowTheRuleTheStepApplies) {
    for (const RuleCase &c : rule_cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table();
        mesh_clear_table();
        water = make_water();
        clear_flags();
        player_touching = 0;
        int player = add_cell(0, 0, c.player, c.size);
        place(player, 0, 0); // as large as the other, whatever its size, so the two touch
        int other = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, c.other);
        ASSERT_GE(other, 1);

        // What the player is shown before touching.
        EXPECT_EQ(cell_exchange_rule(cell_record(player), cell_record(other)), c.rule);
        EXPECT_EQ(contact_mark(player, other),
                  c.rule == CELL_FRAGMENT ? CONTACT_THREAT : CONTACT_FOOD);
        contact_cues_reset();
        contact_cues_update(player);
        EXPECT_EQ(contact_coloured, c.rule != CELL_FUSE_GREY);

        // What the step then does.
        float before = cell_record(player)->size;
        step(player);
        EXPECT_EQ(applied_rule(), c.rule);
        if (c.rule == CELL_FRAGMENT)
            EXPECT_LT(cell_record(player)->size, before);
        else
            EXPECT_GT(cell_record(player)->size, before);
        EXPECT_EQ(respawn_request, c.respawn);
    }
}

// A white player touching only pure red: greyish and fed up to step 66,
// broken up from step 67, fed again by a similar colour from step 87. The
// mark and the ring shown before each step say what that step does, and the
// ring pulses once, when the state crosses.
TEST_F(ContactCues, WhitePlayerOnRedIsToldBeforeEveryStep) {
    int player = add_cell(0, 0, WHITE);
    int red = add_cell(CONTACT_OFFSET, CONTACT_OFFSET, RED);
    contact_cues_reset();
    contact_cues_update(player);
    int pulses = 0;
    for (int n = 1; n <= 100; n++) {
        SCOPED_TRACE(n);
        touch_afresh(player, red);

        ContactMark mark = contact_mark(player, red);
        int coloured = contact_coloured;
        step(player);
        int rule = applied_rule();
        EXPECT_EQ(mark, rule == CELL_FRAGMENT ? CONTACT_THREAT : CONTACT_FOOD);
        EXPECT_EQ(coloured, rule != CELL_FUSE_GREY);
        if (n == 66 || n == 67 || n == 87) {
            const int expected[] = {CELL_FUSE_GREY, CELL_FRAGMENT, CELL_FUSE_SIMILAR};
            EXPECT_EQ(rule, expected[n == 66 ? 0 : n == 67 ? 1 : 2]);
        }

        contact_cues_update(player);
        if (contact_pulse == CONTACT_PULSE_FRAMES) {
            pulses += 1;
            EXPECT_EQ(n, 66) << "the pulse comes when the colour crosses";
        }
        contact_cues_tick();
    }
    EXPECT_EQ(pulses, 1);
}

TEST_F(ContactCues, OnlyNearCellsAreMarked) {
    int player = add_cell(0, 0, RED);
    const struct {
        float x;
        ContactMark mark;
    } cases[] = {
        {CONTACT_OFFSET, CONTACT_THREAT}, // touching
        {0.06f, CONTACT_THREAT},          // a little way off
        {0.2f, CONTACT_NONE},             // far
    };
    for (const auto &c : cases) {
        int other = add_cell(c.x, 0, GREEN);
        EXPECT_EQ(contact_mark(player, other), c.mark) << c.x;
    }
    EXPECT_EQ(contact_mark(player, player), CONTACT_NONE);
    EXPECT_EQ(contact_mark(0, 2), CONTACT_NONE);
    EXPECT_EQ(contact_mark(player, 200), CONTACT_NONE);
}

// The ring as drawn, read back along a circle through its middle: whole while
// greyish, in dashes of the player's colour once coloured, gone when the
// overlays are hidden.
TEST_F(ContactCues, RingIsWholeOrBrokenAndHidesWithTheOverlays) {
    // A large cell seen from the camera's resting distance: about 25 pixels
    // across in the 64 by 64 window.
    int player = add_cell(0, 0, WHITE, 0.02f);
    float x, y, radius, z;
    ASSERT_EQ(contact_cell_shape(cell_record(player), &x, &y, &radius, &z), 1);
    cam_set_position(camera, x, y, z + 0.3f);
    ASSERT_EQ(cam_apply(camera), 1);
    float px = hud_world_pixel(z);
    float middle = radius + 5.5f * px; // 4 pixels out, 3 wide
    const struct {
        const char *name;
        Rgb colour;
        int shown;
        int lit_min, lit_max;   // of 32 points on the circle
        float red, green, blue; // of a lit point, within 0.1
    } cases[] = {
        {"greyish", WHITE, 1, 32, 32, 0.92f, 0.95f, 1.0f},
        {"coloured", {0.5f, 0.0f, 1.0f}, 1, 14, 20, 0.5f, 0.0f, 1.0f},
        {"hidden", WHITE, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CellRecord *p = cell_record(player);
        p->red = c.colour.r;
        p->green = c.colour.g;
        p->blue = c.colour.b;
        contact_cues_reset();
        contact_cues_update(player);
        hud_shown = c.shown;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        contact_cues_draw(player);
        int lit = 0;
        for (int k = 0; k < 32; k++) {
            float a = 6.2831853f * (k + 0.5f) / 32;
            Uint8 rgba[4];
            glReadBuffer(GL_BACK);
            test_window_pixel(32 + (int)lroundf(middle / px * cosf(a)),
                              32 + (int)lroundf(middle / px * sinf(a)), rgba);
            if (rgba[0] + rgba[1] + rgba[2] < 120) continue;
            lit += 1;
            EXPECT_NEAR(rgba[0] / 255.0f, c.red, 0.1f) << k;
            EXPECT_NEAR(rgba[1] / 255.0f, c.green, 0.1f) << k;
            EXPECT_NEAR(rgba[2] / 255.0f, c.blue, 0.1f) << k;
        }
        EXPECT_GE(lit, c.lit_min);
        EXPECT_LE(lit, c.lit_max);
    }
    hud_shown = 1;
}

} // namespace
