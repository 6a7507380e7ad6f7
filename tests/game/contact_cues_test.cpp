// What the overlays tell the player about contact, against what the cell step
// then does: the marks on other cells and the player's ring follow the one
// exchange rule, at its thresholds too, step by step.
#include "game/contact_cues.h"

#include "game/cells/cell_simulation.h"
#include "game/cell_placement.h"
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

// The cues as drawn for the player, with the camera height above the cells
// over (x, y) (over the player when it looks at nothing else); what lies
// under them is black.
void draw_cues(int player, int camera, const float *look = nullptr, float height = 0.3f) {
    float x, y, radius, z;
    ASSERT_EQ(contact_cell_shape(cell_record(player), &x, &y, &radius, &z), 1);
    cam_set_position(camera, look ? look[0] : x, look ? look[1] : y, z + height);
    ASSERT_EQ(cam_apply(camera), 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    contact_cues_draw(player);
    glReadBuffer(GL_BACK);
}

// Lit points of 32 on a circle of radius r pixels about the window's middle,
// and whether each lit one is white (the ring's light band, whatever the
// player's colour).
struct CircleRead {
    int lit = 0, white = 0;
};
CircleRead read_circle(float r) {
    CircleRead read;
    for (int k = 0; k < 32; k++) {
        float a = 6.2831853f * (k + 0.5f) / 32;
        Uint8 rgba[4];
        test_window_pixel(32 + (int)lroundf(r * cosf(a)), 32 + (int)lroundf(r * sinf(a)), rgba);
        if (rgba[0] + rgba[1] + rgba[2] < 120) continue;
        read.lit += 1;
        read.white += rgba[0] > 220 && rgba[1] > 220 && rgba[2] > 220;
    }
    return read;
}

// The ring as drawn, read back along a circle through its light band: white
// whatever the player's colour, whole while greyish, in dashes once coloured,
// never smaller than its least size, gone when the overlays are hidden.
TEST_F(ContactCues, RingIsLightOnDarkWholeOrBrokenNeverTooSmallAndHides) {
    const struct {
        const char *name;
        Rgb colour;
        float size;
        int shown;
        float light_px;       // radius of the light band's middle, window pixels
        int lit_min, lit_max; // of 32 points on it
    } cases[] = {
        // A large cell about 25 pixels across: the ring sits on its membrane.
        {"greyish", WHITE, 0.02f, 1, 0.0f, 32, 32},
        {"coloured", {0.0f, 0.0f, 0.55f}, 0.02f, 1, 0.0f, 14, 20},
        // A speck at the smallest size a cell has before it breaks up.
        {"speck", {0.0f, 0.0f, 0.55f}, CELL_RESPAWN_SIZE, 1, 14.5f, 14, 20},
        {"hidden", WHITE, 0.02f, 0, 0.0f, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table();
        mesh_clear_table();
        int player = add_cell(0, 0, c.colour, c.size);
        ASSERT_GE(player, 1);
        contact_cues_reset();
        contact_cues_update(player);
        hud_shown = c.shown;
        draw_cues(player, camera);
        float light = c.light_px;
        if (light == 0.0f) {
            // The membrane (72 percent of the body's half side), 3 pixels out,
            // and half the light band's 3 pixels.
            float x, y, radius, z;
            contact_cell_shape(cell_record(player), &x, &y, &radius, &z);
            light = 0.72f * 8 * c.size / 2 / hud_world_pixel(z) + 3.0f + 1.5f;
        }
        CircleRead read = read_circle(light);
        EXPECT_GE(read.lit, c.lit_min);
        EXPECT_LE(read.lit, c.lit_max);
        EXPECT_EQ(read.white, read.lit) << "the light band is white";
        if (c.shown) {
            // Dark on either side of the light band, over the black beneath.
            CircleRead inner = read_circle(light - 3.0f), outer = read_circle(light + 3.0f);
            EXPECT_EQ(inner.white, 0);
            EXPECT_EQ(outer.white, 0);
        }
    }
    hud_shown = 1;
}

// On the border between greyish and coloured the rule may change every step;
// the ring's state follows it, but changes at most once a second.
TEST_F(ContactCues, TheRingsStateChangesAtMostOnceASecond) {
    int player = add_cell(0, 0, WHITE);
    contact_cues_reset();
    contact_cues_update(player);
    int changes = 0, shown = contact_coloured;
    for (int step = 0; step < 90; step++) {
        CellRecord *p = cell_record(player); // its colour across the border and back
        p->red = step % 2 ? 1.0f : 0.8f;
        p->green = p->blue = step % 2 ? 0.0f : 0.8f;
        contact_cues_update(player);
        changes += contact_coloured != shown;
        shown = contact_coloured;
        contact_cues_tick();
    }
    EXPECT_GE(changes, 2) << "it still follows the rule";
    EXPECT_LE(changes, 3) << "no more than once in 30 steps";
}

// The marks in grey, as a screenshot without colour shows them: the threat a
// triangle, wide below and narrow above, the food a disc; both read apart
// from the black beneath. The camera looks at the mark from close by, the
// player's ring out of the window.
TEST_F(ContactCues, ThreatAndFoodMarksReadApartInGrey) {
    const struct {
        const char *name;
        Rgb other;
        ContactMark mark;
    } cases[] = {{"threat", GREEN, CONTACT_THREAT}, {"food", RED, CONTACT_FOOD}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cell_clear_table();
        mesh_clear_table();
        int player = add_cell(0, 0, RED); // coloured: green breaks it, red feeds it
        int other = add_cell(0.0f, -0.045f, c.other, 0.001f);
        ASSERT_EQ(contact_mark(player, other), c.mark);
        // Where the mark stands: on the other cell's edge that faces the player.
        float px_, py_, pr, qx, qy, qr, z;
        contact_cell_shape(cell_record(player), &px_, &py_, &pr, &z);
        contact_cell_shape(cell_record(other), &qx, &qy, &qr, &z);
        float d = hypotf(px_ - qx, py_ - qy);
        const float look[2] = {qx + (px_ - qx) / d * qr, qy + (py_ - qy) / d * qr};
        contact_cues_reset();
        hud_shown = 1;
        draw_cues(player, camera, look, 0.1f);
        // The mark's fill, in grey (luma), by rows from the bottom, in the box
        // of the mark about the window's middle (the ring lies beyond it).
        int rows[64] = {0}, total = 0, top = -1, bottom = 64;
        for (int y = 32 - 15; y <= 32 + 15; y++)
            for (int x = 32 - 15; x <= 32 + 15; x++) {
                Uint8 p[4];
                test_window_pixel(x, y, p);
                int luma = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
                if (luma < 40) continue;
                rows[y] += 1;
                total += 1;
                top = y > top ? y : top;
                bottom = y < bottom ? y : bottom;
            }
        ASSERT_GT(total, 100) << "a mark large enough to read";
        int span = top - bottom + 1, low = 0, high = 0;
        for (int y = bottom; y < bottom + span / 4; y++)
            low += rows[y];
        for (int y = top - span / 4 + 1; y <= top; y++)
            high += rows[y];
        if (c.mark == CONTACT_THREAT)
            EXPECT_GT(low, 2 * high) << "a triangle on its base";
        else
            EXPECT_NEAR(low, high, 0.35 * (low + high)) << "a disc";
    }
}

// The leader, far larger than the view, carries its mark where the player
// meets it, inside the view.
TEST_F(ContactCues, TheLeaderCarriesAMarkInTheView) {
    int player = add_cell(0, 0, RED);
    int leader = add_school_cell(0.0f, 0.0f, 1, 1);
    float side = 8 * cell_placements[CELL_PLACEMENT_LEADER].size;
    cell_record(leader)->size = side / 8;
    // Its contact core's edge a little below the player's.
    float px_, py_, pr, z;
    contact_cell_shape(cell_record(player), &px_, &py_, &pr, &z);
    place(leader, px_ - side / 2, py_ - pr - 0.02f - 0.8f * side, side);
    ASSERT_EQ(contact_mark(player, leader), CONTACT_THREAT); // white against red
    contact_cues_reset();
    draw_cues(player, camera);
    int orange = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            Uint8 p[4];
            test_window_pixel(x, y, p);
            orange += p[0] > 200 && p[1] > 70 && p[1] < 150 && p[2] < 60;
        }
    EXPECT_GT(orange, 40);
}

} // namespace
