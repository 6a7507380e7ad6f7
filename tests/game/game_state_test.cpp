// The resolution table and the labels the graphics page shows.
#include "game/game_state.h"

#include <gtest/gtest.h>

namespace {

// Each row gives a resolution value, whether game_resolution_size reports it inside the table (1
// or 0), and the size it must write. Values 1 to 5 have their own sizes; any other value, down to
// both int extremes, gets 640 x 480 and 0.
TEST(GameState, ResolutionTableWithItsFallback) {
    const struct {
        int value, inside, width, height;
    } cases[] = {
        {1, 1, 640, 480},
        {2, 1, 800, 600},
        {3, 1, 1024, 768},
        {4, 1, 1280, 800},
        {5, 1, 1280, 1024},
        {0, 0, 640, 480},
        {6, 0, 640, 480},
        {-1, 0, 640, 480},
        {9, 0, 640, 480},
        {0x7FFFFFFF, 0, 640, 480},
        {(int)0x80000000, 0, 640, 480},
    };
    for (const auto &c : cases) {
        // Both start at 0, so an expected 640 x 480 for a value outside the table shows the
        // fallback is written.
        int width = 0, height = 0;
        EXPECT_EQ(game_resolution_size(c.value, &width, &height), c.inside) << c.value;
        EXPECT_EQ(width, c.width) << c.value;
        EXPECT_EQ(height, c.height) << c.value;
    }
}

TEST(GameState, LabelsFollowTheValuesAndKeepTheirTextOutsideTheTable) {
    const struct {
        int mode, resolution;
        const char *mode_text, *resolution_text;
    } cases[] = {
        {1, 1, "Windowed", "640 x 480"},    {2, 2, "Fullscreen", "800 x 600"},
        {0, 3, "Fullscreen", "1024 x 768"}, {3, 4, "Fullscreen", "1280 x 800"},
        {1, 5, "Windowed", "1280 x 1024"},  {-1, 9, "Windowed", "1280 x 1024"},
    };
    // Each row starts from the labels the previous one left.
    mode_label = "Windowed";
    // In the last row, mode -1 and resolution 9 are outside the table, so the expected labels are
    // those the row {1, 5} left.
    resolution_label = "640 x 480";
    for (const auto &c : cases) {
        video_mode = c.mode;
        video_resolution = c.resolution;
        // The call takes no arguments; it works from the globals set just above.
        game_update_labels();
        EXPECT_STREQ(mode_label, c.mode_text) << c.mode;
        EXPECT_STREQ(resolution_label, c.resolution_text) << c.resolution;
    }
}

} // namespace
