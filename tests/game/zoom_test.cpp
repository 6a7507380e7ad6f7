// The zoom with size: off until Z chooses it, kept in the settings file; on,
// the camera pulls back as the player grows, so that the cell takes about a
// sixth of the view's height at most, until the view is as wide as the level;
// the level still fills the window and the background stays behind it.
#include "game/zoom.h"

#include "tests/game/play_fixture.h"

#include <gtest/gtest.h>

namespace {

const float TAN_HALF = 0.41421356f; // tan(22.5 degrees): half the view's height per unit

class Zoom : public PlayFrame {
  protected:
    void SetUp() override {
        PlayFrame::SetUp();
        into_play();
        zoom_on = 0;
    }
    void TearDown() override {
        zoom_on = 0;
        PlayFrame::TearDown();
    }
    // Frames at a size, the camera at rest, until the eased depth settles.
    void settle_at(float size) {
        for (int k = 0; k < 90; k++) {
            CellRecord *p = cell_record(player_cell);
            p->size = size;
            p->vel_x = p->vel_y = 0.0f;
            follow_vx = follow_vy = 0.0f;
            due_frame();
        }
    }
    // The share of the view's height, at the cells' plane, the player's body takes.
    static float body_share(float size) {
        return 8.0f * size / (2.0f * TAN_HALF * (view_z - CELL_DEPTH));
    }
};

// At rest the frame's own camera sits at -0.6 (the player's slow sinking
// pulls it back by a hair).
const float REST_Z = -0.6f, REST_SLACK = 0.01f;

TEST_F(Zoom, OffTheCameraIsTheFramesOwnAtAnySize) {
    settle_at(0.05f);
    EXPECT_NEAR(view_z, REST_Z, REST_SLACK);
    float z, half;
    zoom_background(view_z, &z, &half);
    EXPECT_EQ(z, view_z - 1.0f); // one unit in front of the camera
    EXPECT_EQ(half, 0.9f);
}

TEST_F(Zoom, OnTheCameraPullsBackWithSizeAndTheLevelStillFillsTheView) {
    release_key(SDLK_z);
    due_frame();
    ASSERT_EQ(zoom_on, 1);
    EXPECT_NE(read_file("mok.ini").find("&zoom=1&"), std::string::npos) << "kept at once";
    // Small, the frame's own rest depth already shows the cell small.
    settle_at(0.004f);
    EXPECT_NEAR(view_z, REST_Z, REST_SLACK);
    float previous = view_z;
    for (float size : {0.01f, 0.015f, 0.02f}) {
        SCOPED_TRACE(size);
        settle_at(size);
        EXPECT_GT(view_z, previous) << "farther back as the cell grows";
        EXPECT_NEAR(body_share(size), 1.0f / 6.0f, 0.01f) << "about a sixth of the view";
        expect_level_fills_the_view();
        previous = view_z;
    }
    // Past what the level's width allows the view stops widening: the cell
    // then takes more of it, and the view still lies inside the level.
    settle_at(0.1f);
    float widest = view_z;
    EXPECT_GT(body_share(0.1f), 1.0f / 6.0f);
    expect_level_fills_the_view();
    settle_at(0.2f);
    EXPECT_NEAR(view_z, widest, 1e-4f);
    // The background stays behind the level and covers the view.
    float z, half;
    zoom_background(view_z, &z, &half);
    EXPECT_LT(z, -1.0f);
    EXPECT_GE(half, TAN_HALF * 4.0f / 3.0f * (view_z - z));

    // Off again: back to the frame's own camera.
    release_key(SDLK_z);
    settle_at(0.2f);
    EXPECT_EQ(zoom_on, 0);
    EXPECT_NEAR(view_z, REST_Z, REST_SLACK);
    EXPECT_EQ(read_file("mok.ini").find("&zoom="), std::string::npos);
}

} // namespace
