// Start-up: the level's cells, the files the game cannot do without, and
// starts with files missing or damaged.
#include "engine/core/engine.h"
#include "engine/mesh/mesh_table.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/texture_table_internal.h"
#include "engine/camera/camera.h"
#include "engine/core/quit_request.h"
#include "game/cell_placement.h"
#include "game/cells/cell_table.h"
#include "game/data_folder.h"
#include "game/font.h"
#include "game/game_state.h"
#include "game/loading_screen.h"
#include "game/notice.h"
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

// What start-up told the player when it stopped, through the notice box.
struct Told {
    std::string caption, text;
};
std::vector<Told> told;
void record_notice(const char *caption, const char *text) {
    told.push_back({caption, text});
}

// Tells the failure start-up kept, as game_main does; the text shown.
std::string tell_failure(void) {
    told.clear();
    notice_set_box(record_notice);
    testing::internal::CaptureStderr();
    startup_tell_failure();
    std::string err = testing::internal::GetCapturedStderr();
    notice_set_box(nullptr);
    if (told.size() != 1) return "<not shown once>";
    EXPECT_EQ(told[0].caption, "Mok");
    EXPECT_NE(err.find(told[0].text), std::string::npos) << "standard error has it too";
    return told[0].text;
}

// A picture the decoder reads (a BMP, whatever its name says), side by side.
void write_picture(const char *path, int side) {
    SDL_Surface *image =
        SDL_CreateRGBSurface(SDL_SWSURFACE, side, side, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    ASSERT_NE(image, nullptr);
    SDL_FillRect(image, nullptr, SDL_MapRGB(image->format, 200, 120, 40));
    ASSERT_EQ(SDL_SaveBMP(image, path), 0) << path;
    SDL_FreeSurface(image);
}

TEST_F(StartupWorld, MissingAssetFolderStopsAtThePlayersPicture) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup_load_world(), 0); // the scratch folder has no mok_datos
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GT(text_texture, 0); // made, not loaded
    EXPECT_GT(main_camera, 0);
    EXPECT_EQ(logo_texture, 0);
    EXPECT_EQ(loading_logo_texture, 0);
    EXPECT_EQ(background_source, 0);
    EXPECT_EQ(background_texture, 0);
    EXPECT_EQ(tex_cell[0], 0);
    EXPECT_EQ(cell_record(1), nullptr);
    EXPECT_EQ(loading_callback, nullptr);
    CamRecord *camera = cam_record(main_camera);
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->aspect, 4.0f / 3.0f);
    // The pictures play can go without are told one line each, the
    // background once although it is read twice.
    for (const char *file : {"logo.png", "logo.jpg", "mapa1_fondo.jpg"}) {
        std::string line = std::string("mok: mok_datos/") + file + " could not be loaded (";
        size_t at = err.find(line);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;
    }
    EXPECT_EQ(tell_failure().rfind("The game cannot start: its file mok_datos/celula0.png could "
                                   "not be read as a picture (",
                                   0),
              0u);
}

// Told with the picture's own size, not its texture's.
TEST_F(StartupWorld, APlayersPictureTooSmallForACellStopsTheStart) {
    mkdir("mok_datos", 0755);
    for (int side : {1, 6}) {
        ASSERT_EQ(test_window_open(640, 480), 1); // telling shuts the engine down
        tex_reset_table();
        cell_clear_table();
        mesh_clear_table();
        level_mesh = 0;
        write_picture("mok_datos/celula0.png", side);
        testing::internal::CaptureStderr();
        EXPECT_EQ(startup_load_world(), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(level_mesh, 0) << "loading stopped before the level";
        std::string size = std::to_string(side);
        EXPECT_NE(tell_failure().find("mok_datos/celula0.png is too small: " + size + " by " +
                                      size + " pixels, where a cell needs 8 by 8"),
                  std::string::npos)
            << side;
    }
}

// A layer that fails leaves the level as it was: the handle is not replaced
// by the failure's 0, and the layers made before keep their tiles.
// The loading screen is up as soon as its logo is in: the pictures loaded
// after it, the background's two copies first, tick it row by row, and its
// first frame was drawn before them.
TEST_F(StartupWorld, TheLoadingScreenShowsAsSoonAsItsLogoIsIn) {
    const int SIDE = 64;
    mkdir("mok_datos", 0755);
    for (const char *file : {"logo.png", "logo.jpg", "mapa1_fondo.jpg"})
        write_picture((std::string("mok_datos/") + file).c_str(), SIDE);
    loading_ticks = 0;
    loading_fade = 0.0f;
    frame_time = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup_load_world(), 0); // no player's picture: loading stops there
    testing::internal::GetCapturedStderr();
    EXPECT_GT(loading_fade, 0.0f) << "a frame was drawn";
    // Both copies of the background composed their rows while it was up.
    EXPECT_GT(loading_ticks, 2 * SIDE);
    EXPECT_GT(background_source, 0);
    EXPECT_GT(background_texture, 0);
}

TEST_F(StartupWorld, ALayerThatFailsLeavesTheLevelAsItWas) {
    mkdir("mok_datos", 0755);
    for (const char *file : {"mapa1_color.jpg", "mapa1_alfa.jpg", "mapa1_pared.jpg",
                             "mapa1_pared_alfa.jpg", "mapa1_colision.jpg"})
        write_picture((std::string("mok_datos/") + file).c_str(), 128);
    // The shadows, layer 1, are missing.
    EXPECT_EQ(startup_load_level(), 0);
    ASSERT_NE(mesh_record(level_mesh), nullptr);
    EXPECT_EQ(mesh_cols(level_mesh), 32);
    EXPECT_EQ(mesh_rows(level_mesh), 64);
    // The 128-pixel picture covers the top-left two by two tiles of layer 0.
    EXPECT_NE(mesh_get_tile(level_mesh, 0, 1, 62) & 0xFFFF, 0u);
    EXPECT_EQ(mesh_get_tile(level_mesh, 0, 2, 62) & 0xFFFF, 0u);
    EXPECT_NE(tell_failure().find("its file mok_datos/mapa1_sombras.jpg could not be read as a "
                                  "picture ("),
              std::string::npos);

    // With every file there, the level is whole: three layers and the map.
    ASSERT_EQ(test_window_open(640, 480), 1); // telling shut the engine down
    write_picture("mok_datos/mapa1_sombras.jpg", 128);
    mesh_clear_table();
    ASSERT_EQ(startup_load_level(), 1);
    for (int layer = 0; layer < 3; layer++)
        EXPECT_NE(mesh_get_tile(level_mesh, layer, 0, 63) & 0xFFFF, 0u) << layer;
    MeshRecord *level = mesh_record(level_mesh);
    ASSERT_NE(level, nullptr);
    EXPECT_NE(level->collision_map, nullptr);
}

// Every file without which there is no game is checked before the window
// opens, and the first one found unusable is named; the others may be lost.
TEST(StartupFiles, EachEssentialFileIsCheckedAndNamed) {
    ScratchDir dir;
    mkdir("mok_datos", 0755);
    const std::string jpeg("\xFF\xD8\xFF\xE0 picture \xFF\xD9", 15);
    const char *const essentials[] = {
        "mapa1_color.jpg",      "mapa1_sombras.jpg",  "mapa1_pared.jpg", "mapa1_alfa.jpg",
        "mapa1_pared_alfa.jpg", "mapa1_colision.jpg", "celula0.png",     "mok.ttf",
    };
    auto write_all = [&] {
        for (const char *file : essentials)
            write_file((std::string("mok_datos/") + file).c_str(), jpeg);
        write_file("mok_datos/mok.ttf",
                   read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    };
    write_all();
    font_forget();
    EXPECT_EQ(startup_check_files(), 1) << tell_failure();
    for (const char *file : essentials) {
        write_all();
        font_forget();
        std::string path = std::string("mok_datos/") + file;
        write_file(path.c_str(), "");
        EXPECT_EQ(startup_check_files(), 0) << file;
        EXPECT_EQ(tell_failure(), "The game cannot start: its file " + path + " is empty" +
                                      ". Installing the game again brings its files back.");
    }
}

// The start of a PNG file, as far as its header: all the level's check reads.
std::string png_header(int width, int height, int colour_type) {
    std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (int side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += (char)(side >> shift & 0xFF);
    bytes += std::string("\x08", 1) + (char)colour_type + std::string(7, '\0');
    return bytes;
}

// Pictures of the level that would show wrongly are told before the window
// opens, through the notice box, one line each naming the file and what is
// wrong; start-up goes on with them.
TEST(StartupFiles, LevelPicturesThatWouldShowWronglyAreToldOneLineEach) {
    ScratchDir dir;
    mkdir("mok_datos", 0755);
    const char *const pictures[] = {"mapa1_color.jpg",      "mapa1_sombras.jpg",
                                    "mapa1_pared.jpg",      "mapa1_alfa.jpg",
                                    "mapa1_pared_alfa.jpg", "mapa1_colision.jpg"};
    auto write_level = [&](int width, int height) {
        for (const char *file : pictures)
            write_file((std::string("mok_datos/") + file).c_str(), png_header(width, height, 2));
    };
    told.clear();
    notice_set_box(record_notice);
    write_level(2048, 4096);
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup_check_level(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(told.empty()) << "nothing to tell";

    // The six at half size, as a player might scale them; and a mask of
    // greyscale pixels at the right size.
    write_level(1024, 2048);
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup_check_level(), 6);
    write_level(2048, 4096);
    write_file("mok_datos/mapa1_pared_alfa.jpg", png_header(2048, 4096, 0));
    EXPECT_EQ(startup_check_level(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    notice_set_box(nullptr);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].caption, "Aviso");
    std::string expected = "The level will show wrongly: some of its pictures are not as the "
                           "game needs them.\n";
    for (const char *file : pictures)
        expected += std::string("mok_datos/") + file +
                    " is 1024 by 2048 pixels where the level needs 2048 by 4096.\n";
    expected += "The game plays on with them. Installing the game again brings its files back.";
    EXPECT_EQ(told[0].text, expected);
    EXPECT_NE(told[1].text.find("\nmok_datos/mapa1_pared_alfa.jpg has greyscale pixels of 1 byte "
                                "where a mask needs 24-bit colour ones.\n"),
              std::string::npos)
        << told[1].text;
    EXPECT_NE(err.find(told[0].text), std::string::npos) << "standard error has it too";
}

// A quit requested as a start goes on: a start that fails (here: no data
// anywhere) still ends with status 1 once it has told why; a start that would
// go on ends with 0 before its window opens (here: after the safe-mode notice).
TEST(StartupQuit, AFailedStartStaysAFailureAndAQuitAloneEndsWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchDir dir; // the working folder
    // Held as long as the search keeps the pointers.
    std::string missing = dir.path + "/missing", program = dir.path + "/bin/mok";
    data_set_program(program.c_str());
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
    data_set_program(nullptr);
}

} // namespace
