// The player's goal, growing to size GOAL_SIZE, in whole sessions of the real level
// without a window: a player who follows the how-to-play card (with its line
// that cells of many colours keep a cell greyish) meets it within a long
// session, and players who ignore the card do not meet it by accident in
// their first two minutes. The harness itself is checked first:
// the births are start-up's, a session is the same for the same seed, and a
// break-up is the play frame's.
#include "game/cell_placement.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/goal.h"
#include "tests/cells/scripted_player.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

namespace {

const int LONG_SESSION = (int)(25 * SESSION_STEPS_PER_MINUTE);
const int FIRST_MINUTES = (int)(2 * SESSION_STEPS_PER_MINUTE);

Session session;
ScriptedPlayer script;

const char *level_file(void) {
    return test_build_path("mok_datos/mapa1_colision.jpg");
}

TEST(GoalSession, BirthsAreStartUpsAndTheSameSeedPlaysTheSameSession) {
    float end_x[2], end_y[2], end_size[2];
    for (int run = 0; run < 2; run++) {
        ASSERT_TRUE(session_start(&session, level_file(), 7));
        int cells = 0, followers = 0, leaders = 0;
        for (int h = 1; h < CELL_CAPACITY; h++) {
            const CellRecord *c = cell_record(h);
            if (!c) continue;
            cells++;
            followers += c->follower && !c->leader;
            leaders += c->leader;
            if (h == session.player) continue;
            // The coins give every other cell 0 or 1 in each channel.
            for (float channel : {c->red, c->green, c->blue})
                EXPECT_TRUE(channel == 0.0f || channel == 1.0f) << h;
        }
        EXPECT_EQ(cells, CELL_PLACEMENT_COUNT);
        EXPECT_EQ(followers, CELL_PLACEMENT_LEADER - CELL_PLACEMENT_FIRST_FOLLOWER);
        EXPECT_EQ(leaders, 1);
        const CellRecord *p = cell_record(session.player);
        EXPECT_EQ(player_cell, session.player);
        EXPECT_EQ(p->red + p->green + p->blue, 3.0f);
        EXPECT_EQ(cell_record(session.leader)->size, cell_placements[CELL_PLACEMENT_LEADER].size);

        script_start(&script, &session, PLAYER_FEEDS, 0, 1, 7);
        for (int step = 0; step < 300; step++) {
            Keys k = script_keys(&script, &session);
            session_step(&session, k.up, k.down, k.left, k.right);
        }
        session_centre(cell_record(session.player), &end_x[run], &end_y[run]);
        end_size[run] = cell_record(session.player)->size;
    }
    EXPECT_EQ(end_x[0], end_x[1]);
    EXPECT_EQ(end_y[0], end_y[1]);
    EXPECT_EQ(end_size[0], end_size[1]);
    // It has moved and eaten on its way.
    EXPECT_GT(end_size[0], cell_placements[0].size);
}

TEST(GoalSession, ABreakUpSendsThePlayerBackWhiteAtItsBirthSize) {
    ASSERT_TRUE(session_start(&session, level_file(), 3));
    // A red player just above the limit laid on a cell of another colour.
    CellRecord *p = cell_record(session.player);
    int other = 0;
    for (int h = 1; h < CELL_CAPACITY && !other; h++) {
        const CellRecord *q = cell_record(h);
        if (q && h != session.player && !q->follower && q->red == 0.0f) other = h;
    }
    ASSERT_NE(other, 0);
    for (int step = 0; step < 30; step++) // the cells unfold from their birth dots
        session_step(&session, 0, 0, 0, 0);
    p->red = 1.0f;
    p->green = p->blue = 0.0f;
    p->size = CELL_RESPAWN_SIZE + 0.0001f;
    float px, py, qx, qy;
    session_centre(p, &px, &py);
    session_centre(cell_record(other), &qx, &qy);
    mesh_translate(p->mesh, qx - px, qy - py);
    for (int step = 0; step < 5 && session.log.breakups == 0; step++)
        session_step(&session, 0, 0, 0, 0);

    EXPECT_EQ(session.log.breakups, 1);
    EXPECT_EQ(respawn_request, 0);
    EXPECT_EQ(p->size, cell_placements[0].size);
    EXPECT_EQ(p->red + p->green + p->blue, 3.0f);
    float lx, hx, ly, hy;
    ASSERT_TRUE(mesh_extent(p->mesh, &lx, &hx, &ly, &hy));
    EXPECT_NEAR(lx, cell_placements[0].x, 0.002f);
    EXPECT_NEAR(ly, cell_placements[0].y, 0.002f);
}

// Seeds on which the benchmark's player meets it in four and a half to seven
// and a half minutes, against its median of about six.
const unsigned SEEDS[] = {3, 5, 9};

TEST(PlayerGoal, FollowingTheCardGrowsToTheGoalSizeWithinALongSession) {
    int listed = 0;
    for (int size : GOAL_SIZES)
        listed += size == GOAL_SIZE;
    ASSERT_EQ(listed, 1) << "a session records the first step at the goal size";
    for (unsigned seed : SEEDS) {
        ASSERT_TRUE(session_start(&session, level_file(), seed));
        script_start(&script, &session, PLAYER_FEEDS, 0, 1, seed);
        while (session.step < LONG_SESSION &&
               goal_size_step(&session.log, GOAL_SIZE) == GOAL_NOT_MET) {
            Keys k = script_keys(&script, &session);
            session_step(&session, k.up, k.down, k.left, k.right);
        }
        int met = goal_size_step(&session.log, GOAL_SIZE);
        printf("seed %u: size %d at step %d (%.1f min), %d break-ups\n", seed, GOAL_SIZE, met,
               met / SESSION_STEPS_PER_MINUTE, session.log.breakups);
        EXPECT_NE(met, GOAL_NOT_MET) << seed;
        // Not in the first minutes either: it is a goal to play for.
        EXPECT_GT(met, FIRST_MINUTES) << seed;
        EXPECT_GE(cell_record(session.player)->size * 1000.0f, (float)GOAL_SIZE) << seed;
    }
}

TEST(PlayerGoal, IgnoringTheCardDoesNotGrowToTheGoalSizeInTheFirstTwoMinutes) {
    IgnoringPlayer ignoring;
    for (unsigned seed : SEEDS)
        for (IgnoringKind kind : {IGNORING_MASHES, IGNORING_DOWN}) {
            ASSERT_TRUE(session_start(&session, level_file(), seed));
            ignoring_start(&ignoring, kind, seed);
            float start_x, start_y, x, y;
            session_centre(cell_record(session.player), &start_x, &start_y);
            while (session.step < FIRST_MINUTES) {
                Keys k = ignoring_keys(&ignoring);
                session_step(&session, k.up, k.down, k.left, k.right);
            }
            session_centre(cell_record(session.player), &x, &y);
            // It did play: the player left its start.
            EXPECT_GT(hypotf(x - start_x, y - start_y), 0.05f) << seed << ", " << kind;
            EXPECT_EQ(goal_size_step(&session.log, GOAL_SIZE), GOAL_NOT_MET)
                << seed << ", " << kind;
        }
}

} // namespace
