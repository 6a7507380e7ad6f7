// The play frame's test world: an empty level where every handle is 0
// unless a test makes it, a stepped clock and a real 640 by 480 window.
#pragma once

#include "engine/camera/camera.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_layers.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/texture_table_internal.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/font.h"
#include "game/game_state.h"
#include "game/how_to_play.h"
#include "game/play_frame.h"
#include "game/settings.h"
#include "game/sound_control.h"
#include "tests/game/game_test_support.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// The world as an empty level: every handle 0 unless a test makes it.
class PlayFrame : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        ASSERT_EQ(test_window_open(640, 480), 1);
        tex_reset_table();
        cam_reset_table();
        cell_clear_table();
        mesh_clear_table();
        input_clear();
        play_reset();
        text_texture = logo_texture = loading_logo_texture = 0;
        background_source = background_texture = 0;
        alga1_mesh = alga2_mesh = level_mesh = 0;
        player_cell = 0;
        main_camera = cam_create(0.0f, 0.0f, 0.0f);
        cam_set_aspect(main_camera, 4.0f / 3.0f);
        cam_apply(main_camera);
        show_walls = show_background = 1;
        show_shadows = grain_each_frame = grain_burst = 0;
        safe_mode = 0;
        cue_fusion1 = cue_fusion2 = cue_fusion3 = cue_fragment = respawn_request = 0;
        frame_time = 0;
        use_stepped_clock(1000);
        // The session as a first start with the card already put away.
        how_to_play_pending = how_to_play_seen = 0;
        sound_muted = 0;
        sound_volume = SOUND_VOLUME_STEPS;
        settings_locate(1);
        font_forget(); // no text until a test gives the game its font
    }
    void TearDown() override {
        eng_set_clock(nullptr, nullptr);
        rand_set_source(nullptr);
    }
    // Runs one due frame: the clock moves on by one step first.
    int due_frame(void) {
        stepped_now += PLAY_STEP_MS;
        return play_frame(0, 0);
    }
    static void front_pixel(int x, int y, Uint8 rgba[4]) {
        glReadBuffer(GL_BACK);
        test_window_pixel(x, y, rgba);
    }
    static int make_player(void) {
        int texture = tex_create(16, 16, 0);
        player_cell = cell_create(texture, 0.2f, 0.3f, 0.5f, 0.0f, 1.0f, 0.002f);
        return player_cell;
    }
    // The level as one tile of open water over x -1..1, y -2..2.
    static void make_open_level(void) {
        SDL_Surface *water =
            SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 24, 0xFF, 0xFF00, 0xFF0000, 0);
        SDL_FillRect(water, nullptr, 0);
        ASSERT_EQ(SDL_SaveBMP(water, "water.bmp"), 0);
        SDL_FreeSurface(water);
        level_mesh = mesh_create(-1, 4, 1, 1);
        ASSERT_EQ(mesh_load_collision(level_mesh, "water.bmp", 64, 64, 0, 0), level_mesh);
        mesh_set_rect(level_mesh, -1.0f, -2.0f, 1.0f, 2.0f, -1.0f);
    }
    // The game's font where the game looks for it, read as start-up reads
    // it, for the display's text.
    static void use_game_font(void) {
        ASSERT_EQ(access(test_build_path("mok_datos/mok.ttf"), R_OK), 0)
            << "build the asset set (mok_assets)";
        mkdir("mok_datos", 0755);
        ASSERT_EQ(symlink(test_build_path("mok_datos/mok.ttf"), "mok_datos/mok.ttf"), 0);
        ASSERT_EQ(font_load(nullptr, 0), 1);
    }
    // Into play: the open level, the player, the menu closed and the loading
    // logo faded, as play is once it has begun.
    static void into_play(void) {
        make_open_level();
        ASSERT_EQ(make_player(), 1);
        menu_open = 0;
        logo_fade_count = PLAY_LOGO_FADE_FRAMES;
    }
    // The level's plane fills the window: its corners project outside the
    // viewport, by the matrices the camera really loaded.
    static void expect_level_fills_the_view(void) {
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLdouble lx, ly, hx, hy, z;
        gluProject(-1.0, -2.0, -1.0, model, projection, viewport, &lx, &ly, &z);
        gluProject(1.0, 2.0, -1.0, model, projection, viewport, &hx, &hy, &z);
        EXPECT_LE(lx, 0.0);
        EXPECT_LE(ly, 0.0);
        EXPECT_GE(hx, viewport[2]);
        EXPECT_GE(hy, viewport[3]);
    }
    // Where the player's grid is now: the centre of its bounds.
    static void player_centre(float *x, float *y) {
        float left = 0, right = 0, bottom = 0, top = 0;
        mesh_bounds(cell_record(player_cell)->mesh, &left, &right, &bottom, &top);
        *x = (left + right) / 2;
        *y = (bottom + top) / 2;
    }
};
