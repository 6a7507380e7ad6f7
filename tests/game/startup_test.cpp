// Start-up: the level's cells, and a start with files missing.
#include "engine/core/engine.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/texture_table_internal.h"
#include "engine/camera/camera.h"
#include "engine/core/quit_request.h"
#include "game/cell_placement.h"
#include "game/cells/cell_table.h"
#include "game/data_folder.h"
#include "game/game_state.h"
#include "game/startup.h"
#include "tests/game/game_test_support.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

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

// A quit requested as a start goes on: a start that fails (here: no data
// anywhere) still ends with status 1 once it has told why; a start that would
// go on ends with 0 before its window opens (here: after the safe-mode notice).
TEST(StartupQuit, AFailedStartStaysAFailureAndAQuitAloneEndsWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchDir dir; // the working folder
    // Held as long as the search keeps the pointers.
    std::string missing = dir.path + "/missing", program = dir.path + "/bin/mok";
    data_set_places(program.c_str(), missing.c_str());
    setenv("MOK_DATA_DIR", missing.c_str(), 1);
    const struct {
        bool data;
        int status;
        const char *told;
    } cases[] = {{false, 1, "data was not found"}, {true, 0, "modo a prueba de fallos"}};
    for (const auto &c : cases) {
        if (c.data) {
            mkdir("mok_datos", 0755);
            FILE *mark = fopen("mok_datos/mok.ttf", "w"); // what marks the data folder
            ASSERT_NE(mark, nullptr);
            fclose(mark);
        }
        char name[] = "mok", safe[] = "safe";
        char *argv[] = {name, safe, nullptr};
        EXPECT_EXIT(
            {
                eng_catch_quit_requests();
                raise(SIGTERM);
                int status = game_main(2, argv);
                alarm(0);
                _exit(status);
            },
            ::testing::ExitedWithCode(c.status), c.told);
    }
    unsetenv("MOK_DATA_DIR");
    data_set_places(nullptr, nullptr);
}

} // namespace
