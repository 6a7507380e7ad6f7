// The play frame: pacing and quit, the camera's follow and clamp, the view
// toggles, the grain, the loading-logo fade, the sounds and the respawn.
#include "engine/camera/camera.h"
#include "engine/mesh/mesh_layers.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/game_state.h"
#include "game/menu.h"
#include "game/play_frame.h"
#include "game/startup.h"
#include "tests/game/play_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

namespace {

TEST_F(PlayFrame, EarlyCallsOnlySleep) {
    frame_time = 1000;
    stepped_now = 1020;
    EXPECT_EQ(play_frame(0, 0), 0);
    EXPECT_EQ(frame_time, 1000u);
    EXPECT_EQ(stepped_slept, (Uint32)PLAY_IDLE_SLEEP_MS);
    EXPECT_EQ(logo_fade_count, 0); // nothing else happened
    stepped_now = 1033;
    EXPECT_EQ(play_frame(0, 0), 0);
    EXPECT_EQ(frame_time, 1033u);
    EXPECT_EQ(logo_fade_count, 1);
    EXPECT_EQ(stepped_slept, (Uint32)PLAY_IDLE_SLEEP_MS);
}

TEST_F(PlayFrame, QuitStopsOnTheNextDueFrameWithoutDrawing) {
    for (int open : {1, 0}) {
        SetUp();
        menu_open = open;
        input_released[INPUT_QUIT] = 1;
        frame_time = 1000;
        stepped_now = 1010; // not due yet: still only a sleep
        EXPECT_EQ(play_frame(0, 0), 0);
        EXPECT_EQ(due_frame(), 1);
        EXPECT_EQ(frame_time, 1000u);
        EXPECT_EQ(logo_fade_count, 0);
        EXPECT_EQ(due_frame(), 1); // the request is never consumed
    }
}

TEST_F(PlayFrame, MenuExitStopsBeforeDrawing) {
    menu_cursor = 5;
    release_key(SDLK_RETURN);
    EXPECT_EQ(due_frame(), 1);
    EXPECT_EQ(logo_fade_count, 0);
}

TEST_F(PlayFrame, EscapeOpensAndClosesTheMenu) {
    EXPECT_EQ(menu_open, 1);
    release_key(SDLK_ESCAPE);
    EXPECT_EQ(due_frame(), 0);
    EXPECT_EQ(menu_open, 0);
    release_key(SDLK_ESCAPE);
    due_frame();
    EXPECT_EQ(menu_open, 1);
}

struct ToggleCase {
    int key;
    int *flag;
};

TEST_F(PlayFrame, ViewTogglesFlipOncePerRelease) {
    const ToggleCase cases[] = {{SDLK_1, &show_walls},
                                {SDLK_2, &show_background},
                                {SDLK_3, &show_shadows},
                                {SDLK_4, &grain_each_frame},
                                {SDLK_9, &grain_burst}};
    for (int open : {1, 0}) {
        for (const ToggleCase &c : cases) {
            menu_open = open;
            show_background = 0; // keeps a set burst pending
            int before = *c.flag;
            input_down[input_key_index(c.key)] = 1; // held across frames
            release_key(c.key);
            due_frame();
            EXPECT_EQ(*c.flag, !before) << c.key;
            due_frame();
            EXPECT_EQ(*c.flag, !before) << c.key << " held";
            input_down[input_key_index(c.key)] = 0;
            EXPECT_EQ(pending_releases(c.key), 0);
        }
    }
}

TEST_F(PlayFrame, LoadingLogoFadesOutOverFiftyFrames) {
    int logo = tex_create(16, 16, 0);
    SDL_Surface *surface = tex_record(logo)->surface;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 255));
    loading_logo_texture = logo;
    menu_open = 0;
    const struct {
        int frame;
        int red; // centre pixel: white logo at 1 - frame / 50 over the grey clear,
                 // until the alpha test drops it at 0.1
    } checks[] = {{1, 251}, {25, 170}, {40, 118}, {46, 84}, {50, 84}, {60, 84}};
    int frame = 0;
    for (const auto &check : checks) {
        while (frame < check.frame) {
            due_frame();
            frame++;
        }
        Uint8 rgba[4];
        front_pixel(320, 240, rgba);
        EXPECT_NEAR(rgba[0], check.red, 3) << "frame " << frame;
        EXPECT_EQ(logo_fade_count, frame < 50 ? frame : 50);
    }
}

TEST_F(PlayFrame, MenuDarkensTheView) {
    int logo = tex_create(16, 16, 0);
    SDL_Surface *surface = tex_record(logo)->surface;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 255));
    background_texture = logo; // a white background fills the view
    logo_fade_count = PLAY_LOGO_FADE_FRAMES;
    Uint8 open_rgba[4], closed_rgba[4];
    due_frame();
    front_pixel(20, 20, open_rgba);
    release_key(SDLK_ESCAPE);
    due_frame();
    front_pixel(20, 20, closed_rgba);
    EXPECT_GT(closed_rgba[0], 245);
    EXPECT_NEAR(open_rgba[0], 102, 4); // white times 0.4
    EXPECT_NEAR(open_rgba[2], 127, 4); // white times 0.5
}

TEST_F(PlayFrame, MissingMenuPicturesDrawNothing) {
    // No logo and no text canvas: the open menu only darkens the grey clear.
    logo_fade_count = PLAY_LOGO_FADE_FRAMES;
    due_frame();
    const int points[][2] = {{320, 240}, {300, 260}, {20, 20}};
    for (const auto &p : points) {
        Uint8 rgba[4];
        front_pixel(p[0], p[1], rgba);
        EXPECT_NEAR(rgba[0], 34, 3) << p[0] << "," << p[1]; // 0.33 grey times 0.4
        EXPECT_NEAR(rgba[2], 42, 3) << p[0] << "," << p[1]; // times 0.5
    }
}

struct CameraCase {
    const char *name;
    float follow_x, follow_y, follow_vx, follow_vy; // before
    float cx, cy, vx, vy;                           // the player
    float view_x, view_y, view_z;                   // after
};

TEST_F(PlayFrame, CameraFollowsLeadsAndStaysInTheLevel) {
    // The cull state of a 45 degree, 4:3 camera: tan(22.5 degrees), which is
    // the view's half-height per unit of depth, and that over the aspect.
    const float tx = 0.41421357f, ty = 0.31066018f;
    const float half_width = tx * 4.0f / 3.0f;
    // At rest (d = 0.4) the view is held 1.25 half-extents inside the level:
    // x within 0.99 - 1.25 * 0.55228 * 0.4, y within 2 - 1.25 * 0.41421 * 0.4.
    const CameraCase cases[] = {
        {"rest at origin", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -0.6f},
        {"rest right edge", 3, 0, 0, 0, 3, 0, 0, 0, 0.71386f, 0, -0.6f},
        {"rest left edge", -3, 0, 0, 0, -3, 0, 0, 0, -0.71386f, 0, -0.6f},
        {"rest top", 0, 5, 0, 0, 0, 5, 0, 0, 0, 1.79289f, -0.6f},
        {"rest bottom", 0, -5, 0, 0, 0, -5, 0, 0, 0, -1.79289f, -0.6f},
        // One step towards a player at 0.1 moving right at 0.002: the point
        // closes a tenth of the gap to 0.1 + 20 steps of motion.
        {"lead", 0, 0, 0, 0, 0.1f, 0, 0.002f, 0, 0.014f + 0.00042f * 40, 0, 30 * 0.00042f - 0.6f},
        // Fast motion pulls back, but never farther than -0.4.
        {"pull back", 0, 0, 0.05f, 0, 0, 0, 0, 0, 0.5f, 0, -0.4f},
    };
    for (const CameraCase &c : cases) {
        follow_x = c.follow_x;
        follow_y = c.follow_y;
        follow_vx = c.follow_vx;
        follow_vy = c.follow_vy;
        cull_tan_x = tx;
        cull_tan_y = ty;
        play_follow_camera(c.cx, c.cy, c.vx, c.vy);
        EXPECT_NEAR(view_z, c.view_z, 1e-5f) << c.name;
        EXPECT_NEAR(view_y, c.view_y, 1e-4f) << c.name;
        if (strcmp(c.name, "pull back") == 0) {
            // Clamped with the pulled-back depth: 0.99 - 1.25 * half_width * 0.6.
            EXPECT_NEAR(view_x, 0.99f - 1.25f * half_width * 0.6f, 1e-4f) << c.name;
        } else {
            EXPECT_NEAR(view_x, c.view_x, 1e-4f) << c.name;
        }
        CamRecord *camera = cam_record(main_camera);
        EXPECT_EQ(camera->x, view_x);
        EXPECT_EQ(camera->y, view_y);
        EXPECT_EQ(camera->z, view_z);
    }
}

TEST_F(PlayFrame, CameraChasesAMovingPlayerDown) {
    // A player sinking from (0.3, 1.0): the view follows it, leading below it.
    float y = 1.0f;
    for (int step = 0; step < 200; step++) {
        y -= 0.002f;
        play_follow_camera(0.3f, y, 0.0f, -0.002f);
        EXPECT_LE(view_z, -0.4f);
        EXPECT_GE(view_z, -0.6f - 1e-6f);
    }
    EXPECT_LT(view_y, y + 0.05f);
    EXPECT_LT(follow_vy, 0.0f);
    EXPECT_NEAR(view_x, 0.3f, 0.01f);
}

TEST_F(PlayFrame, CameraUsesTheViewStateOfTheLastApply) {
    // Through a whole frame: the clamp uses tan values cam_apply left behind.
    follow_x = 3.0f;
    menu_open = 0;
    due_frame();
    EXPECT_NEAR(cull_tan_x, 0.41421f, 1e-4f);
    EXPECT_NEAR(view_x, 0.99f - 1.25f * cull_tan_x * 4.0f / 3.0f * (view_z + 1.0f), 1e-4f);
}

// Wherever the player goes, at every depth the camera takes in play, the
// level's plane fills the window: its corners project outside the viewport,
// by the matrices the camera really loads.
TEST_F(PlayFrame, CameraKeepsTheWholeViewInsideTheLevel) {
    float nearest = 0.0f, farthest = -1.0f;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float speed : {0.0f, 0.002f, 0.004f, 0.02f}) {
                SCOPED_TRACE(testing::Message() << sx << "," << sy << " speed " << speed);
                follow_x = 3.0f * sx;
                follow_y = 5.0f * sy;
                follow_vx = speed * sx;
                follow_vy = speed * sy;
                play_follow_camera(3.0f * sx, 5.0f * sy, 0.0f, 0.0f);
                nearest = fminf(nearest, view_z);
                farthest = fmaxf(farthest, view_z);
                expect_level_fills_the_view();
            }
    // The cases cover the camera at rest and pulled back as far as it goes.
    EXPECT_NEAR(nearest, -0.6f, 1e-5f);
    EXPECT_NEAR(farthest, -0.4f, 1e-5f);
}

// The grain writes source - noise into the destination on every third call.
TEST_F(PlayFrame, GrainSubtractsNoiseFromTheCleanSource) {
    background_source = tex_create(4, 2, 0);
    background_texture = tex_create(4, 2, 0);
    SDL_Surface *src = tex_record(background_source)->surface;
    SDL_Surface *dst = tex_record(background_texture)->surface;
    const Uint8 source_bytes[4] = {200, 3, 9, 77};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) {
            Uint8 *p = (Uint8 *)src->pixels + y * src->pitch + x * 4;
            memcpy(p, source_bytes, 4);
            Uint8 *q = (Uint8 *)dst->pixels + y * dst->pitch + x * 4;
            q[3] = 55;
        }
    rand_set_source([]() { return 10 * 100 + 7; }); // noise 7 on every byte
    background_grain(background_source, background_texture);
    background_grain(background_source, background_texture);
    Uint8 *first = (Uint8 *)dst->pixels;
    EXPECT_EQ(first[0], 0); // untouched by the first two calls
    background_grain(background_source, background_texture);
    EXPECT_EQ(grain_calls, 0);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) {
            Uint8 *q = (Uint8 *)dst->pixels + y * dst->pitch + x * 4;
            EXPECT_EQ(q[0], 193);
            EXPECT_EQ(q[1], 252); // 3 - 7 wraps round
            EXPECT_EQ(q[2], 2);
            EXPECT_EQ(q[3], 55); // alpha left alone
        }
    Uint8 *s = (Uint8 *)src->pixels;
    EXPECT_EQ(s[0], 200); // the source stays clean
}

// The whole picture in the window's back buffer.
std::vector<Uint8> window_picture(void) {
    std::vector<Uint8> pixels(640 * 480 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void fill_grey(int texture, Uint8 grey) {
    SDL_Surface *surface = tex_record(texture)->surface;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, grey, grey, grey, 255));
}

// The background is sent to GL again only after the grain has changed it, and
// the window shows the same picture as when it was sent on every frame.
TEST_F(PlayFrame, BackgroundIsSentAgainOnlyWhenTheGrainChangedIt) {
    background_source = tex_create(16, 16, 0);
    background_texture = tex_create(16, 16, 0);
    fill_grey(background_source, 200);
    fill_grey(background_texture, 200);
    rand_set_source([]() { return 10 * 100 + 7; }); // noise 7 on every byte
    logo_fade_count = PLAY_LOGO_FADE_FRAMES;
    menu_open = 0;
    Uint8 rgba[4];
    due_frame();
    std::vector<Uint8> first = window_picture();
    front_pixel(320, 240, rgba);
    EXPECT_EQ(rgba[0], 200);
    // Pixels changed behind the grain's back show that nothing is sent: the
    // window keeps the picture it had.
    fill_grey(background_texture, 50);
    due_frame();
    EXPECT_TRUE(window_picture() == first) << "an unchanged background changed the picture";
    // The grain's pass is sent and shown in the frame it happens.
    grain_each_frame = 1;
    grain_calls = PLAY_GRAIN_PERIOD - 1;
    due_frame();
    std::vector<Uint8> grained = window_picture();
    front_pixel(320, 240, rgba);
    EXPECT_EQ(rgba[0], 193);
    // Two more frames of the grain that change nothing: the same picture.
    due_frame();
    due_frame();
    EXPECT_EQ(grain_calls, 2);
    EXPECT_TRUE(window_picture() == grained);
}

TEST_F(PlayFrame, GrainLeavesMismatchedOrMissingImagesAlone) {
    int small = tex_create(4, 4, 0);
    int large = tex_create(8, 8, 0);
    SDL_Surface *surface = tex_record(small)->surface;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 100, 100, 100, 255));
    const struct {
        int source, destination;
    } cases[] = {{small, large}, {0, large}, {small, 0}, {small, 999}, {-1, small}};
    for (const auto &c : cases) {
        grain_calls = PLAY_GRAIN_PERIOD - 1; // this call is an effective one
        background_grain(c.source, c.destination);
        EXPECT_EQ(grain_calls, 0);
        // Neither image, whichever role it had, is written.
        SDL_Surface *big = tex_record(large)->surface;
        EXPECT_EQ(surface_get_pixel(big, 1, 1, 7), 0u) << c.source << "," << c.destination;
        EXPECT_EQ(surface_get_pixel(surface, 1, 1, 7), 0xFF646464u)
            << c.source << "," << c.destination;
    }
}

TEST_F(PlayFrame, GrainBurstWaitsForTheBackground) {
    background_source = tex_create(4, 4, 0);
    background_texture = tex_create(4, 4, 0);
    menu_open = 0;
    show_background = 0;
    grain_burst = 1;
    due_frame();
    EXPECT_EQ(grain_burst, 1);
    EXPECT_EQ(grain_calls, 0);
    show_background = 1;
    grain_calls = 1;
    due_frame();
    EXPECT_EQ(grain_burst, 0);
    EXPECT_EQ(grain_calls, 1); // six more calls: two effective passes
}

TEST_F(PlayFrame, SoundRequestsAreClearedUnlessInSafeMode) {
    for (int safe : {1, 0}) {
        safe_mode = safe;
        cue_fusion1 = cue_fusion2 = cue_fusion3 = cue_fragment = 1;
        due_frame();
        for (int cue : {cue_fusion1, cue_fusion2, cue_fusion3, cue_fragment})
            EXPECT_EQ(cue, safe);
    }
}

TEST_F(PlayFrame, RespawnPutsThePlayerBackWhiteAndSmall) {
    ASSERT_EQ(make_player(), 1);
    menu_open = 0;
    due_frame();
    CellRecord *player = cell_record(player_cell);
    player->size = 0.0009f;
    respawn_request = 1;
    due_frame();
    EXPECT_EQ(respawn_request, 0);
    EXPECT_EQ(player->red, 1.0f);
    EXPECT_EQ(player->green, 1.0f);
    EXPECT_EQ(player->blue, 1.0f);
    EXPECT_FLOAT_EQ(player->size, 0.004f);
    MeshRecord *mesh = mesh_record(player->mesh);
    ASSERT_NE(mesh, nullptr);
    int last = (mesh->cols + 1) * (mesh->rows + 1) - 1;
    EXPECT_NEAR(mesh->vertex_x[0] + mesh->position.x, -0.1f, 1e-5f);
    EXPECT_NEAR(mesh->vertex_y[0] + mesh->position.y, 1.781f, 1e-5f);
    EXPECT_NEAR(mesh->vertex_x[last] + mesh->position.x, -0.099f, 1e-5f);
    EXPECT_NEAR(mesh->vertex_y[last] + mesh->position.y, 1.782f, 1e-5f);
}

TEST_F(PlayFrame, MenuRespawnMovesThePlayerAtTheEndOfTheSameFrame) {
    ASSERT_EQ(make_player(), 1);
    menu_cursor = 2;
    release_key(SDLK_SPACE);
    due_frame();
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(respawn_request, 0);
    CellRecord *player = cell_record(player_cell);
    EXPECT_EQ(player->red, 1.0f);
    EXPECT_EQ(player->green, 1.0f);
    MeshRecord *mesh = mesh_record(player->mesh);
    EXPECT_NEAR(mesh->vertex_y[0] + mesh->position.y, 1.781f, 1e-5f);
}

TEST_F(PlayFrame, ArrowsSteerThePlayerOnlyWithTheMenuClosed) {
    make_open_level();
    ASSERT_EQ(make_player(), 1);
    CellRecord *player = cell_record(player_cell);
    input_down[input_key_index(SDLK_RIGHT)] = 1;
    float moved[2];
    for (int open : {1, 0}) {
        menu_open = open;
        float left, right, bottom, top;
        ASSERT_EQ(mesh_bounds(player->mesh, &left, &right, &bottom, &top), 1);
        float before = (left + right) / 2;
        due_frame();
        mesh_bounds(player->mesh, &left, &right, &bottom, &top);
        moved[open] = (left + right) / 2 - before;
    }
    // A held arrow pushes the cell's grid right; the open menu keeps it still.
    EXPECT_NEAR(moved[1], 0.0f, 0.0001f);
    EXPECT_GT(moved[0], 0.0005f);
}

TEST_F(PlayFrame, LevelReliefAndShadowRipple) {
    level_mesh = mesh_create(-1, 4, 32, 64);
    ASSERT_GT(level_mesh, 0);
    for (int layer = 0; layer < 3; layer++)
        mesh_set_tile(level_mesh, layer, 5, 7, 0x03000000 | 42); // texture 42, multiply
    play_animate_level(1234);
    const struct {
        int layer, col, row, level;
    } cases[] = {
        {0, 0, 0, 65},
        {1, 0, 0, 80},
        {2, 0, 0, 20},
        // sin(3.5) = -0.35, sin(5 / 3) = 0.995
        {0, 5, 7, (int)(2 * sinf(3.5f) + 65 + 3 * sinf(5 / 3.0f))},
        {1, 5, 7, (int)(2 * sinf(3.5f) + 80 + 3 * sinf(5 / 3.0f))},
        {2, 5, 7, (int)(20 - 2 * sinf(3.5f) + 3 * sinf(5 / 3.0f))},
        {2, 31, 63, (int)(20 - 2 * sinf(31.5f) + 3 * sinf(31 / 3.0f))},
    };
    for (const auto &c : cases) {
        Uint32 word = mesh_get_tile(level_mesh, c.layer, c.col, c.row);
        EXPECT_EQ((int)((word >> 16) & 0xFF), c.level) << c.layer << " " << c.col;
        EXPECT_EQ(word & 0x03000000, 0u); // plain alpha blending
    }
    EXPECT_EQ(mesh_get_tile(level_mesh, 0, 5, 7) & 0xFFFF, 42u); // texture kept
    MeshRecord *mesh = mesh_record(level_mesh);
    int tile = 5 + 32 * (7 + 64 * 1);
    float a = 0.15f * sinf((500 + 1234) * 0.001f) + 0.3f + 0.15f * cosf((840 + 1234) * 0.002f);
    EXPECT_NEAR(mesh->colour_a[tile], a, 1e-5f);
    EXPECT_EQ(mesh->colour_r[tile], 1.0f);
    for (int k = 0; k < 32 * 64; k++) {
        EXPECT_GE(mesh->colour_a[32 * 64 + k], 0.0f);
        EXPECT_LE(mesh->colour_a[32 * 64 + k], 0.6f);
    }
}

} // namespace

// --- the level's tiles that cannot show ----------------------------------------

namespace {

// A copy of the level in which every tile the picture covers has a texture,
// as the level was cut before tiles that cannot show were left out: the
// colour picture, then the alpha picture's green byte, composed per tile.
int level_with_every_tile(int level, int *added) {
    static const char *const files[3][2] = {
        {"mok_datos/mapa1_color.jpg", "mok_datos/mapa1_alfa.jpg"},
        {"mok_datos/mapa1_sombras.jpg", "mok_datos/mapa1_alfa.jpg"},
        {"mok_datos/mapa1_pared.jpg", "mok_datos/mapa1_pared_alfa.jpg"}};
    int cols = mesh_cols(level), rows = mesh_rows(level);
    int copy = mesh_create(-1, 4, cols, rows);
    mesh_set_rect(copy, -1.0f, -2.0f, 1.0f, 2.0f, -1.0f);
    const MeshRecord *from = mesh_record(level);
    MeshRecord *to = mesh_record(copy);
    size_t tiles = (size_t)4 * cols * rows, vertices = (size_t)4 * (cols + 1) * (rows + 1);
    for (float *MeshRecord::*array :
         {&MeshRecord::tex_u, &MeshRecord::tex_v, &MeshRecord::tex_du, &MeshRecord::tex_dv,
          &MeshRecord::colour_r, &MeshRecord::colour_g, &MeshRecord::colour_b,
          &MeshRecord::colour_a})
        memcpy(to->*array, from->*array, tiles * sizeof(float));
    memcpy(to->vertex_x, from->vertex_x, vertices * sizeof(float));
    memcpy(to->vertex_y, from->vertex_y, vertices * sizeof(float));
    *added = 0;
    for (int layer = 0; layer < 3; layer++) {
        SDL_Surface *colour = surface_load(files[layer][0]), *alpha = surface_load(files[layer][1]);
        EXPECT_TRUE(colour && alpha);
        if (!colour || !alpha) return copy;
        for (int i = 0; i < cols; i++)
            for (int j = 0; j < rows; j++) {
                Uint32 word = mesh_get_tile(level, layer, i, j);
                SDL_Rect source = {(Sint16)(i * 64), (Sint16)((rows - 1 - j) * 64), 64, 64};
                if (!word && source.x < colour->w && source.y < colour->h) {
                    int t = tex_create(64, 64, layer_texture_flags);
                    SDL_Rect origin = {0, 0, 0, 0};
                    surface_compose(colour, &source, tex_surface(t), &origin, COMPOSE_COLOUR);
                    surface_compose(alpha, &source, tex_surface(t), &origin, COMPOSE_ALPHA_FROM_1);
                    EXPECT_EQ(tex_pixels_can_show(tex_surface(t)), 0) << i << "," << j;
                    word = (Uint32)t;
                    *added += 1;
                }
                mesh_set_tile(copy, layer, i, j, word);
            }
        SDL_FreeSurface(colour);
        SDL_FreeSurface(alpha);
    }
    return copy;
}

// The frames of a walk through the level from a fresh play state, the menu
// open for the first ones: every pixel of each, read back.
std::vector<std::vector<Uint8>> walk_frames(int steps) {
    play_reset();
    use_stepped_clock(1000);
    show_shadows = 1; // every layer shows
    std::vector<std::vector<Uint8>> frames;
    for (int k = 0; k < steps; k++) {
        if (k == steps / 4) release_key(SDLK_ESCAPE); // the menu closes
        // The follow point sweeps down the cave and across it.
        follow_x = 0.8f * sinf(k * 0.4f);
        follow_y = 1.8f - 3.6f * k / steps;
        stepped_now += PLAY_STEP_MS;
        play_frame(0, 0);
        std::vector<Uint8> pixels(640 * 480 * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        frames.push_back(pixels);
    }
    return frames;
}

} // namespace

// Leaving out the level's tiles that cannot pass the alpha test leaves every
// pixel of every frame as it was, along a walk through the level with the
// menu open and then closed.
TEST_F(PlayFrame, TheLevelShowsTheSamePixelsWithoutItsTilesThatCannotShow) {
    ASSERT_EQ(symlink(test_build_path("mok_datos"), "mok_datos"), 0);
    layer_texture_flags = 0; // as start-up sets them: tiles filter linearly
    tex_clamp = 0;
    ASSERT_EQ(startup_load_level(), 1);
    int cut = level_mesh, added = 0;
    int every = level_with_every_tile(cut, &added);
    EXPECT_GT(added, 1000); // the level has many such tiles
    const int STEPS = 24;
    std::vector<std::vector<Uint8>> without = walk_frames(STEPS);
    level_mesh = every;
    std::vector<std::vector<Uint8>> with = walk_frames(STEPS);
    level_mesh = cut;
    int differing = 0, changes = 0;
    for (int k = 0; k < STEPS; k++) {
        differing += without[k] != with[k];
        changes += k > 0 && without[k] != without[k - 1];
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(changes, STEPS / 2); // the view did move
}
