// The loading screen: its pacing, fade and left-to-right reveal, checked on
// the real window.
#include "engine/camera/camera.h"
#include "engine/textures/texture_table_internal.h"
#include "game/game_state.h"
#include "game/loading_screen.h"
#include "tests/game/game_test_support.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

class LoadingScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(test_window_open(640, 480), 1);
        tex_reset_table();
        cam_reset_table();
        main_camera = cam_create(0.0f, 0.0f, 0.0f);
        cam_set_aspect(main_camera, 4.0f / 3.0f);
        loading_logo_texture = black_texture();
        loading_ticks = 0;
        loading_fade = 0.0f;
        frame_time = 0;
        use_stepped_clock(1000);
    }
    void TearDown() override { eng_set_clock(nullptr, nullptr); }
    // An opaque black logo, so the reveal shows as dark on the white backdrop.
    static int black_texture(void) {
        int texture = tex_create(64, 64, 0);
        SDL_Surface *surface = tex_record(texture)->surface;
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 255));
        return texture;
    }
    static int red_at(int x, int y) {
        Uint8 rgba[4];
        // What the swap presented: Mesa's software renderer presents by copying
        // the back buffer, which keeps the picture (its front cannot be read).
        glReadBuffer(GL_BACK);
        test_window_pixel(x, y, rgba);
        return rgba[0];
    }
};

TEST_F(LoadingScreen, DrawsAtMostOnceEvery31Milliseconds) {
    loading_screen_draw(0, 0);
    EXPECT_EQ(frame_time, 1000u); // the first call draws: frame_time starts at 0
    EXPECT_FLOAT_EQ(loading_fade, 0.1f);
    const struct {
        Uint32 now;
        int draws;
    } steps[] = {{1010, 0}, {1030, 0}, {1031, 1}, {1040, 0}, {1062, 1}, {1100, 1}};
    for (const auto &step : steps) {
        Uint32 before = frame_time;
        float fade = loading_fade;
        int ticks = loading_ticks;
        stepped_now = step.now;
        loading_screen_draw(0, 0);
        EXPECT_EQ(loading_ticks, ticks + 1) << step.now; // every call counts
        EXPECT_EQ(frame_time, step.draws ? step.now : before) << step.now;
        EXPECT_EQ(loading_fade > fade, step.draws != 0) << step.now;
    }
}

TEST_F(LoadingScreen, FadeReachesFullStrengthOnTheTenthFrame) {
    for (int frame = 1; frame <= 12; frame++) {
        stepped_now = 1000 + 31 * (Uint32)frame;
        loading_screen_draw(0, 0);
        if (frame < 10) {
            EXPECT_LT(loading_fade, 1.0f) << frame;
        } else {
            EXPECT_NEAR(loading_fade, 1.0f, 1e-6f) << frame;
        }
        EXPECT_LE(loading_fade, 1.0f + 1e-6f);
    }
}

TEST_F(LoadingScreen, ProgressFillsAfter800000Calls) {
    const struct {
        int ticks;
        float progress;
    } cases[] = {{0, 0.0f}, {1, 0.00000125f}, {400000, 0.5f}, {800000, 1.0f}, {5000000, 1.0f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(loading_progress(c.ticks), c.progress) << c.ticks;
}

TEST_F(LoadingScreen, RevealsTheLogoFromTheLeft) {
    loading_fade = 0.95f; // full strength on this frame
    loading_ticks = 400000 - 1;
    loading_screen_draw(0, 0);
    // The logo covers the view: left half revealed (black), right half faint.
    EXPECT_LT(red_at(160, 240), 20);
    EXPECT_NEAR(red_at(480, 240), 178, 12); // white under 30 percent black
    // Later, the whole logo.
    loading_ticks = 800000;
    stepped_now = 2000;
    loading_screen_draw(0, 0);
    EXPECT_LT(red_at(480, 240), 20);
}

TEST_F(LoadingScreen, WithoutALogoTheScreenIsWhite) {
    loading_logo_texture = 0;
    loading_screen_draw(0, 0);
    EXPECT_GT(red_at(10, 10), 245);
    EXPECT_GT(red_at(320, 240), 245);
}

} // namespace
