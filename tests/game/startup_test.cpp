// Start-up: the safe-mode argument, the settings file in all its states, the
// level's cells, and a start with files missing.
#include "engine/core/engine.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/texture_table.h"
#include "engine/camera/camera.h"
#include "game/cell_placement.h"
#include "game/cells/cell_table.h"
#include "game/game_state.h"
#include "game/menu.h"
#include "game/startup.h"
#include "settings/settings_text.h"
#include "tests/game/game_test_support.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct SafeCase {
    std::vector<const char *> args;
    int safe;
};

TEST(StartupSafeMode, AnyArgumentContainingSafeCaseSensitive) {
    const SafeCase cases[] = {
        {{"mok", "safe"}, 1},  {{"mok", "-safe"}, 1}, {{"mok", "nosafe"}, 1},
        {{"mok", "xsafe"}, 1}, {{"mok", "SAFE"}, 0},  {{"mok", "ssafe"}, 0},
        {{"mok", "saf"}, 0},   {{"mok"}, 0},          {{"mok", "x", "y", "safe"}, 1},
        {{"safe"}, 0}, // the program's own name is not an argument
    };
    for (const SafeCase &c : cases) {
        std::vector<char *> argv;
        for (const char *a : c.args)
            argv.push_back(const_cast<char *>(a));
        EXPECT_EQ(startup_safe_requested((int)argv.size(), argv.data()), c.safe) << argv.back();
    }
}

struct SettingsCase {
    const char *name;
    int write; // 0: no file
    std::string content;
    int read;             // the file counted as read
    int mode, resolution; // values after reading
    int width, height, fullscreen;
    const char *mode_text, *resolution_text; // labels after the update
};

class StartupSettings : public ::testing::TestWithParam<SettingsCase> {
  protected:
    ScratchDir dir;
};

TEST_P(StartupSettings, GiveTheWindowAndLabels) {
    const SettingsCase &c = GetParam();
    if (c.write) write_file(GAME_SETTINGS_FILE, c.content);
    safe_mode = 0;
    video_mode = video_resolution = 1;
    mode_label = "Windowed";
    resolution_label = "640 x 480";
    txt_free(settings_text);
    settings_text = 0;
    int width = 0, height = 0, flags = -1;
    EXPECT_EQ(startup_read_settings(&width, &height, &flags), c.read);
    game_update_labels();
    EXPECT_EQ(video_mode, c.mode);
    EXPECT_EQ(video_resolution, c.resolution);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(flags, c.fullscreen ? ENG_FULLSCREEN : 0);
    EXPECT_STREQ(mode_label, c.mode_text);
    EXPECT_STREQ(resolution_label, c.resolution_text);
    EXPECT_EQ(settings_text != nullptr, c.read != 0);
}

std::string long_text() {
    std::string text = "&videomode=2&videoresolution=3&";
    while (text.size() < 10240)
        text += "lorem ipsum dolor sit amet, ";
    return text;
}

std::string binary_text() {
    std::string text;
    for (int k = 0; k < 4096; k++)
        text += (char)((k * 37 + 11) & 0xFF);
    return text;
}

const SettingsCase settings_cases[] = {
    {"missing", 0, "", 0, 1, 1, 640, 480, 0, "Windowed", "640 x 480"},
    {"empty", 1, "", 1, 0, 0, 640, 480, 0, "Windowed", "640 x 480"},
    {"fullscreen_1024", 1, "&videomode=2&videoresolution=3&", 1, 2, 3, 1024, 768, 1, "Fullscreen",
     "1024 x 768"},
    {"windowed_800", 1, "videomode=1&videoresolution=2", 1, 1, 2, 800, 600, 0, "Windowed",
     "800 x 600"},
    {"largest", 1, "&videomode=1&videoresolution=5&", 1, 1, 5, 1280, 1024, 0, "Windowed",
     "1280 x 1024"},
    {"resolution_only", 1, "&videoresolution=9&", 1, 0, 9, 640, 480, 0, "Windowed", "640 x 480"},
    {"negative", 1, "&videomode=-2&videoresolution=-3&", 1, -2, -3, 640, 480, 0, "Windowed",
     "640 x 480"},
    // Digits past 32 bits wrap; whatever they give, no table entry means 640 by 480.
    {"huge", 1, "&videomode=2&videoresolution=99999999999999&", 1, 2, 276447231, 640, 480, 1,
     "Fullscreen", "640 x 480"},
    {"damaged", 1, "&videomode=&videoresolution=3x&&==&", 1, 0, 3, 1024, 768, 0, "Windowed",
     "1024 x 768"},
    {"long", 1, long_text(), 1, 2, 3, 1024, 768, 1, "Fullscreen", "1024 x 768"},
    {"binary", 1, binary_text(), 1, 0, 0, 640, 480, 0, "Windowed", "640 x 480"},
};

INSTANTIATE_TEST_SUITE_P(Files, StartupSettings, ::testing::ValuesIn(settings_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StartupSafeMode, IgnoresTheSettingsFile) {
    ScratchDir dir;
    write_file(GAME_SETTINGS_FILE, "&videomode=2&videoresolution=5&");
    safe_mode = 1;
    video_mode = video_resolution = 1;
    txt_free(settings_text);
    settings_text = 0;
    int width = 0, height = 0, flags = -1;
    EXPECT_EQ(startup_read_settings(&width, &height, &flags), 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(video_mode, 1);
    EXPECT_EQ(video_resolution, 1);
    EXPECT_EQ(settings_text, nullptr);
    safe_mode = 0;
}

class StartupWorld : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        ASSERT_EQ(test_window_open(640, 480), 1);
        tex_reset_table();
        cell_clear_table();
        mesh_clear_table();
    }
};

TEST_F(StartupWorld, CellsTakeTheirPlacesColoursAndRoles) {
    for (int k = 0; k < GAME_CELL_PICTURES; k++)
        tex_cell[k] = tex_create(16, 16, 0);
    ASSERT_EQ(startup_create_cells(), CELL_PLACEMENT_COUNT);
    EXPECT_EQ(player_cell, 1);
    EXPECT_EQ(cell_new_follower, 0);
    EXPECT_EQ(cell_new_leader, 0);
    int black = 0, white = 0;
    for (int n = 1; n <= CELL_PLACEMENT_COUNT; n++) {
        CellRecord *cell = cell_record(n);
        ASSERT_NE(cell, nullptr) << n;
        const CellPlacement *p = &cell_placements[n - 1];
        EXPECT_FLOAT_EQ(cell->size, p->size) << n;
        // Born as a dot at its birth point.
        EXPECT_GE(cell->box_left, p->x - 1e-6f) << n;
        EXPECT_LE(cell->box_right, p->x + 0.001f + 1e-6f) << n;
        EXPECT_GE(cell->box_bottom, p->y - 1e-6f) << n;
        EXPECT_LE(cell->box_top, p->y + 0.001f + 1e-6f) << n;
        EXPECT_EQ(cell->follower, n >= 100) << n;
        EXPECT_EQ(cell->leader, n == 114) << n;
        if (n == 1) {
            EXPECT_EQ(cell->red, 1.0f);
            EXPECT_EQ(cell->green, 1.0f);
            EXPECT_EQ(cell->blue, 1.0f);
            continue;
        }
        for (float channel : {cell->red, cell->green, cell->blue})
            EXPECT_TRUE(channel == 0.0f || channel == 1.0f) << n << ": " << channel;
        black += cell->red + cell->green + cell->blue == 0.0f;
        white += cell->red + cell->green + cell->blue == 3.0f;
    }
    EXPECT_LT(black + white, CELL_PLACEMENT_COUNT - 1); // colours are drawn, not fixed
}

TEST_F(StartupWorld, CellsDrawTheirCoinsBlueThenGreenThenRed) {
    for (int k = 0; k < GAME_CELL_PICTURES; k++)
        tex_cell[k] = tex_create(16, 16, 0);
    // Every draw gives 0 (coin 0.0, channel 1) except those for cell 2's
    // channels, which come right after the player's two drift draws.
    static std::vector<int> draws;
    static size_t next;
    draws.assign(1000, 0);
    next = 0;
    // Player: drift x, drift y. Cell 2: blue coin, green coin, red coin.
    draws[2] = 32767; // blue coin 1.0: blue 0
    draws[3] = 0;     // green 1
    draws[4] = 32767; // red 0
    rand_set_source([]() { return next < draws.size() ? draws[next++] : 0; });
    startup_create_cells();
    rand_set_source(nullptr);
    CellRecord *cell = cell_record(2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->blue, 0.0f);
    EXPECT_EQ(cell->green, 1.0f);
    EXPECT_EQ(cell->red, 0.0f);
}

TEST_F(StartupWorld, MissingPicturesMakeNoCellsAndNoCrash) {
    for (int k = 0; k < GAME_CELL_PICTURES; k++)
        tex_cell[k] = 0;
    EXPECT_EQ(startup_create_cells(), 0);
    EXPECT_EQ(player_cell, 0);
    EXPECT_EQ(cell_record(1), nullptr);
}

TEST_F(StartupWorld, MissingAssetFolderLeavesEveryFileHandleEmpty) {
    startup_load_world();       // the scratch folder has no mok_datos
    EXPECT_GT(text_texture, 0); // made, not loaded
    EXPECT_GT(main_camera, 0);
    EXPECT_EQ(logo_texture, 0);
    EXPECT_EQ(loading_logo_texture, 0);
    EXPECT_EQ(background_source, 0);
    EXPECT_EQ(background_texture, 0);
    for (int k = 0; k < GAME_CELL_PICTURES; k++)
        EXPECT_EQ(tex_cell[k], 0);
    EXPECT_EQ(player_cell, 0);
    EXPECT_EQ(alga1_mesh, 0);
    EXPECT_EQ(alga2_mesh, 0);
    EXPECT_EQ(level_mesh, 0);
    EXPECT_EQ(loading_callback, nullptr);
    CamRecord *camera = cam_record(main_camera);
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->aspect, 4.0f / 3.0f);
}

} // namespace
