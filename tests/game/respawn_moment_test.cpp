// Being broken up: the world holds still for a moment on the place where it
// happened, with a flash and the ended life's best size, before the camera
// flies back; the size readout starts a new life. The respawn itself still
// comes at the end of the frame.
#include "game/respawn_moment.h"

#include "game/cell_placement.h"
#include "game/contact_cues.h"
#include "game/hud.h"
#include "game/size_readout.h"
#include "tests/game/play_fixture.h"

#include <gtest/gtest.h>

namespace {

// Lays a cell's grid over a square, at rest, with its contact box set.
void place(int cell, float x, float y, float side) {
    CellRecord *c = cell_record(cell);
    mesh_fit(c->mesh, x, y, side, side);
    mesh_bounds(c->mesh, &c->box_left, &c->box_right, &c->box_bottom, &c->box_top);
    c->vel_x = c->vel_y = 0.0f;
    c->drift_x = c->drift_y = 0.0f;
}

class RespawnMoment : public PlayFrame {
  protected:
    int other = 0;
    void SetUp() override {
        PlayFrame::SetUp();
        make_open_level();
        ASSERT_EQ(make_player(), 1); // purple: coloured
        other = cell_create(tex_create(16, 16, 0), 0.6f, -1.0f, 0.0f, 1.0f, 0.0f, 0.004f);
        ASSERT_GE(other, 1); // green, far away until a test brings it
        menu_open = 0;
        logo_fade_count = PLAY_LOGO_FADE_FRAMES;
    }
    // The player, purple, touching the green cell with only one
    // fragmenting touch left in it.
    void about_to_break(void) {
        place(player_cell, 0.2f, 0.3f, 0.032f);
        place(other, 0.205f, 0.305f, 0.032f);
        CellRecord *p = cell_record(player_cell);
        p->red = 0.5f;
        p->green = 0.0f;
        p->blue = 1.0f;
        p->size = 0.0011f;
    }
    static float red_at_the_edge(void) {
        Uint8 rgba[4];
        glReadBuffer(GL_BACK);
        test_window_pixel(4, 240, rgba);
        return rgba[0];
    }
};

TEST_F(RespawnMoment, TheWorldWaitsOnTheBreakThenTheCameraFliesBack) {
    due_frame();
    float calm_red = red_at_the_edge();
    about_to_break();
    due_frame();
    const CellPlacement *start = &cell_placements[0];
    float x, y;
    player_centre(&x, &y);
    // Sent back at the end of the frame that broke it, white and small.
    EXPECT_NEAR(y, start->y + 0.0005f, 0.001f);
    EXPECT_EQ(cell_record(player_cell)->green, 1.0f);
    EXPECT_EQ(respawn_hold, RESPAWN_HOLD_FRAMES);
    // The life that ended is told by its best, which the readout has reset.
    EXPECT_EQ(respawn_best, 0.002f);
    EXPECT_EQ(size_best, 0.0f);
    float view_before = view_y;

    for (int k = 1; k < RESPAWN_HOLD_FRAMES; k++) {
        due_frame();
        if (k == 1) {
            EXPECT_GT(red_at_the_edge(), calm_red + 20) << "the flash";
        }
        float x1, y1;
        player_centre(&x1, &y1);
        ASSERT_EQ(y1, y) << k; // nothing steps
        ASSERT_EQ(view_y, view_before) << k;
    }
    EXPECT_EQ(respawn_hold, 1);
    due_frame();
    EXPECT_EQ(respawn_hold, 0);
    EXPECT_EQ(view_y, view_before); // the last frame of the moment
    due_frame();
    EXPECT_GT(view_y, view_before); // flying back up to the start
    EXPECT_GT(respawn_line, 0);     // the line stays a little longer
}

// The menu's respawn is chosen, not suffered: no wait. Hiding the overlays
// hides the moment's picture but not its wait: the key that hides them does
// not change the world's pace.
TEST_F(RespawnMoment, TheMenusRespawnDoesNotWaitAndHiddenOverlaysWaitAlike) {
    respawn_request = 1;
    due_frame();
    EXPECT_EQ(respawn_hold, 0);
    float calm_red = red_at_the_edge();
    hud_shown = 0;
    about_to_break();
    due_frame();
    EXPECT_EQ(cell_record(player_cell)->size, cell_placements[0].size);
    EXPECT_EQ(respawn_hold, RESPAWN_HOLD_FRAMES);
    due_frame();
    EXPECT_LT(red_at_the_edge(), calm_red + 10) << "no flash while hidden";
}

TEST_F(RespawnMoment, TheBestSizeIsThisLifes) {
    CellRecord *p = cell_record(player_cell);
    due_frame();
    EXPECT_EQ(size_best, 0.002f);
    p->size = 0.005f;
    due_frame();
    p->size = 0.003f;
    due_frame();
    EXPECT_EQ(size_best, 0.005f);
    respawn_request = 1;
    due_frame();
    due_frame();
    EXPECT_EQ(size_best, cell_placements[0].size);
    EXPECT_EQ(contact_coloured, 0); // the new life is greyish, without a pulse
    EXPECT_EQ(contact_pulse, 0);
}

// The readout in the bottom-left corner: drawn in play, left out of the
// menu's pages.
TEST_F(RespawnMoment, TheReadoutShowsInPlayAndNotOverTheMenu) {
    use_game_font();
    auto gauge_pixels = [] {
        int n = 0;
        glReadBuffer(GL_BACK);
        for (int y = 0; y < 80; y++) // from the bottom
            for (int x = 0; x < 260; x++) {
                Uint8 rgba[4];
                test_window_pixel(x, y, rgba);
                n += rgba[0] > 200 && rgba[1] > 200 && rgba[2] > 200; // its light text
            }
        return n;
    };
    due_frame();
    EXPECT_GT(gauge_pixels(), 100);
    menu_open = 1;
    due_frame();
    EXPECT_EQ(gauge_pixels(), 0);
}

} // namespace
